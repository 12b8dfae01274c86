#include "com/DBInterfaceObject.h"

#include "com/ComValues.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {
namespace {

using win32::fromBSTR;
using win32::fromVARIANT;

// The core works on 16-bit integers; `short` is the same type under another name.
static_assert(sizeof(short) == sizeof(int16_t), "short must be 16 bits");

}  // namespace

DBInterfaceObject::DBInterfaceObject() : core_(std::make_unique<vantry::DBInterface>()) {}

HRESULT DBInterfaceObject::get_DefaultDomain(BSTR WebRoot, VARIANT* result) {
    try {
        requireOut(result);
        putResult(result, core_->DefaultDomain(fromBSTR(WebRoot)));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::get_AnonymousUser(BSTR WebRoot, VARIANT* result) {
    try {
        requireOut(result);
        putResult(result, core_->AnonymousUser(fromBSTR(WebRoot)));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::BeUser(BSTR Domain, BSTR userName, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->BeUser(fromBSTR(Domain), fromBSTR(userName)));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::get_HandleCnt(short* PageNdx, short* result) {
    try {
        requireOut(PageNdx);
        requireOut(result);
        int16_t page = *PageNdx;
        *result = core_->HandleCnt(page);
        *PageNdx = page;
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::DBConnect(BSTR CString, short* result) {
    try {
        requireOut(result);
        *result = core_->DBConnect(fromBSTR(CString));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::DBClose(short PageNdx, short* result) {
    try {
        requireOut(result);
        *result = core_->DBClose(PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::PageDone(short PageNdx, short* result) {
    try {
        requireOut(result);
        *result = core_->PageDone(PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::GetChoice(short Handle, BSTR CurrentChoice, short Direction,
                                     short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->GetChoice(Handle, fromBSTR(CurrentChoice), Direction, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::EntryPrompt(short Handle, short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->EntryPrompt(Handle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::GetLastErrMsg(BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->GetLastErrMsg());
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::NewPage(short* result) {
    try {
        requireOut(result);
        *result = core_->NewPage();
        return S_OK;
    } catch (...) {
        return fail();
    }
}

// The three read-back members share their in/out handling.
HRESULT DBInterfaceObject::readBack(BStr (DBInterface::*member)(int16_t&, int16_t&),
                                    short* Handle, short* PageNdx, BSTR* result) {
    try {
        requireOut(Handle);
        requireOut(PageNdx);
        requireOut(result);
        int16_t handle = *Handle, page = *PageNdx;
        BSTR text = resultString(((*core_).*member)(handle, page));
        *Handle = handle;
        *PageNdx = page;
        *result = text;
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::RetTagName(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetTagName, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::RetUse(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetUse, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::RetExtra(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetExtra, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::AddTagName(BSTR TagName, short Detail, short Use, short PageNdx,
                                      short* result) {
    try {
        requireOut(result);
        *result = core_->AddTagName(fromBSTR(TagName), Detail, Use, PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::ClearDBBuf(short* PageNdx, short* result) {
    try {
        requireOut(PageNdx);
        requireOut(result);
        int16_t page = *PageNdx;
        *result = core_->ClearDBBuf(page);
        *PageNdx = page;
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::GetTag(short Handle, short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->GetTag(Handle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::PutTag(BSTR Data, short Handle, short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->PutTag(fromBSTR(Data), Handle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::doPutTag(BSTR Data, short Handle, short SubHandle, short PageNdx,
                                    BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->doPutTag(fromBSTR(Data), Handle, SubHandle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::NextUpdateNoWait(short PageNdx, short* result) {
    try {
        requireOut(result);
        *result = core_->NextUpdateNoWait(PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::GetNextUpdate(short PageNdx, short* result) {
    try {
        requireOut(result);
        *result = core_->GetNextUpdate(PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::SetDetail(short Handle, short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->SetDetail(Handle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::doHostKey(BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->doHostKey());
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::initHostKey(short Key, short Handle, short SubHandle, short PlotHandle,
                                       short ObjNum, short PlotType, short XLoc, short YLoc,
                                       short PageNdx, short* result) {
    try {
        requireOut(result);
        *result = core_->initHostKey(Key, Handle, SubHandle, PlotHandle, ObjNum, PlotType, XLoc, YLoc,
                                     PageNdx);
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::doSetDetail(short Handle, short SubHandle, short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->doSetDetail(Handle, SubHandle, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::MoveTags(VARIANT FromTagName, VARIANT ToTagName, short Detail,
                                    short PageNdx, BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(
            core_->MoveTags(fromVARIANT(FromTagName), fromVARIANT(ToTagName), Detail, PageNdx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::Test(BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->Test());
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::ConnectString(BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->ConnectString());
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::CSLen(short* result) {
    try {
        requireOut(result);
        *result = core_->CSLen();
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::LastComMsg(BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(core_->LastComMsg());
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::DebugPrint(BSTR strError) {
    try {
        core_->DebugPrint(fromBSTR(strError));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::DebugMessage(BSTR strError) {
    try {
        core_->DebugMessage(fromBSTR(strError));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT DBInterfaceObject::DebugAssert(VARIANT vntExpr) {
    try {
        core_->DebugAssert(debugArgument(vntExpr));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

}  // namespace vantry::com
