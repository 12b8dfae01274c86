#include "com/DBInterfaceObject.h"

#include <utility>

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

DBInterfaceObject::DBInterfaceObject(Platform platform)
    : core_(std::make_unique<vantry::DBInterface>(std::move(platform))) {}

HRESULT DBInterfaceObject::get_DefaultDomain(BSTR WebRoot, VARIANT* result) {
    return answer(result, [&] { return core_->DefaultDomain(fromBSTR(WebRoot)); });
}

HRESULT DBInterfaceObject::get_AnonymousUser(BSTR WebRoot, VARIANT* result) {
    return answer(result, [&] { return core_->AnonymousUser(fromBSTR(WebRoot)); });
}

HRESULT DBInterfaceObject::BeUser(BSTR Domain, BSTR userName, BSTR* result) {
    return answer(result, [&] { return core_->BeUser(fromBSTR(Domain), fromBSTR(userName)); });
}

// The two members with a by-ref page index share their in/out handling.
HRESULT DBInterfaceObject::pageBack(int16_t (DBInterface::*member)(int16_t&), short* PageNdx,
                                    short* result) {
    return guarded([&] {
        requireOut(PageNdx);
        requireOut(result);
        int16_t page = *PageNdx;
        *result = ((*core_).*member)(page);
        *PageNdx = page;
    });
}

HRESULT DBInterfaceObject::get_HandleCnt(short* PageNdx, short* result) {
    return pageBack(&DBInterface::HandleCnt, PageNdx, result);
}

HRESULT DBInterfaceObject::DBConnect(BSTR CString, short* result) {
    return answer(result, [&] { return core_->DBConnect(fromBSTR(CString)); });
}

HRESULT DBInterfaceObject::DBClose(short PageNdx, short* result) {
    return answer(result, [&] { return core_->DBClose(PageNdx); });
}

HRESULT DBInterfaceObject::PageDone(short PageNdx, short* result) {
    return answer(result, [&] { return core_->PageDone(PageNdx); });
}

HRESULT DBInterfaceObject::GetChoice(short Handle, BSTR CurrentChoice, short Direction,
                                     short PageNdx, BSTR* result) {
    return answer(result, [&] {
        return core_->GetChoice(Handle, fromBSTR(CurrentChoice), Direction, PageNdx);
    });
}

HRESULT DBInterfaceObject::EntryPrompt(short Handle, short PageNdx, BSTR* result) {
    return answer(result, [&] { return core_->EntryPrompt(Handle, PageNdx); });
}

HRESULT DBInterfaceObject::GetLastErrMsg(BSTR* result) {
    return answer(result, [&] { return core_->GetLastErrMsg(); });
}

HRESULT DBInterfaceObject::NewPage(short* result) {
    return answer(result, [&] { return core_->NewPage(); });
}

// The three read-back members share their in/out handling.
HRESULT DBInterfaceObject::readBack(BStr (DBInterface::*member)(int16_t&, int16_t&),
                                    short* Handle, short* PageNdx, BSTR* result) {
    return guarded([&] {
        requireOut(Handle);
        requireOut(PageNdx);
        requireOut(result);
        int16_t handle = *Handle, page = *PageNdx;
        BSTR text = resultString(((*core_).*member)(handle, page));
        *Handle = handle;
        *PageNdx = page;
        *result = text;
    });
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
    return answer(result,
                  [&] { return core_->AddTagName(fromBSTR(TagName), Detail, Use, PageNdx); });
}

HRESULT DBInterfaceObject::ClearDBBuf(short* PageNdx, short* result) {
    return pageBack(&DBInterface::ClearDBBuf, PageNdx, result);
}

HRESULT DBInterfaceObject::GetTag(short Handle, short PageNdx, BSTR* result) {
    return answer(result, [&] { return core_->GetTag(Handle, PageNdx); });
}

HRESULT DBInterfaceObject::PutTag(BSTR Data, short Handle, short PageNdx, BSTR* result) {
    return answer(result, [&] { return core_->PutTag(fromBSTR(Data), Handle, PageNdx); });
}

HRESULT DBInterfaceObject::doPutTag(BSTR Data, short Handle, short SubHandle, short PageNdx,
                                    BSTR* result) {
    return answer(result,
                  [&] { return core_->doPutTag(fromBSTR(Data), Handle, SubHandle, PageNdx); });
}

HRESULT DBInterfaceObject::NextUpdateNoWait(short PageNdx, short* result) {
    return answer(result, [&] { return core_->NextUpdateNoWait(PageNdx); });
}

HRESULT DBInterfaceObject::GetNextUpdate(short PageNdx, short* result) {
    return answer(result, [&] { return core_->GetNextUpdate(PageNdx); });
}

HRESULT DBInterfaceObject::SetDetail(short Handle, short PageNdx, BSTR* result) {
    return answer(result, [&] { return core_->SetDetail(Handle, PageNdx); });
}

HRESULT DBInterfaceObject::doHostKey(BSTR* result) {
    return answer(result, [&] { return core_->doHostKey(); });
}

HRESULT DBInterfaceObject::initHostKey(short Key, short Handle, short SubHandle, short PlotHandle,
                                       short ObjNum, short PlotType, short XLoc, short YLoc,
                                       short PageNdx, short* result) {
    return answer(result, [&] {
        return core_->initHostKey(Key, Handle, SubHandle, PlotHandle, ObjNum, PlotType, XLoc, YLoc,
                                  PageNdx);
    });
}

HRESULT DBInterfaceObject::doSetDetail(short Handle, short SubHandle, short PageNdx, BSTR* result) {
    return answer(result, [&] { return core_->doSetDetail(Handle, SubHandle, PageNdx); });
}

HRESULT DBInterfaceObject::MoveTags(VARIANT FromTagName, VARIANT ToTagName, short Detail,
                                    short PageNdx, BSTR* result) {
    return answer(result, [&] {
        return core_->MoveTags(fromVARIANT(FromTagName), fromVARIANT(ToTagName), Detail, PageNdx);
    });
}

HRESULT DBInterfaceObject::Test(BSTR* result) {
    return answer(result, [&] { return core_->Test(); });
}

HRESULT DBInterfaceObject::ConnectString(BSTR* result) {
    return answer(result, [&] { return core_->ConnectString(); });
}

HRESULT DBInterfaceObject::CSLen(short* result) {
    return answer(result, [&] { return core_->CSLen(); });
}

HRESULT DBInterfaceObject::LastComMsg(BSTR* result) {
    return answer(result, [&] { return core_->LastComMsg(); });
}

HRESULT DBInterfaceObject::DebugPrint(BSTR strError) {
    return guarded([&] { core_->DebugPrint(fromBSTR(strError)); });
}

HRESULT DBInterfaceObject::DebugMessage(BSTR strError) {
    return guarded([&] { core_->DebugMessage(fromBSTR(strError)); });
}

HRESULT DBInterfaceObject::DebugAssert(VARIANT vntExpr) {
    return guarded([&] { core_->DebugAssert(debugArgument(vntExpr)); });
}

}  // namespace vantry::com
