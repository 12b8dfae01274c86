#include "com/ZelvanInfoObject.h"

#include "com/ComValues.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {

using win32::fromBSTR;

ZelvanInfoObject::ZelvanInfoObject() : core_(std::make_unique<vantry::ZelvanInfo>()) {}

HRESULT ZelvanInfoObject::NumDataSources(BSTR Zelvan_Server, VARIANT* result) {
    try {
        requireOut(result);
        putResult(result, core_->NumDataSources(fromBSTR(Zelvan_Server)));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

// The five per-index members share their result handling.
HRESULT ZelvanInfoObject::entryText(BStr (vantry::ZelvanInfo::*member)(int16_t), short Ndx,
                                    BSTR* result) {
    try {
        requireOut(result);
        *result = resultString(((*core_).*member)(Ndx));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT ZelvanInfoObject::OrdoServerName(short Ndx, BSTR* result) {
    return entryText(&vantry::ZelvanInfo::OrdoServerName, Ndx, result);
}

HRESULT ZelvanInfoObject::OrdoServer(short Ndx, BSTR* result) {
    return entryText(&vantry::ZelvanInfo::OrdoServer, Ndx, result);
}

HRESULT ZelvanInfoObject::TraskPort(short Ndx, BSTR* result) {
    return entryText(&vantry::ZelvanInfo::TraskPort, Ndx, result);
}

HRESULT ZelvanInfoObject::SQLPort(short Ndx, BSTR* result) {
    return entryText(&vantry::ZelvanInfo::SQLPort, Ndx, result);
}

HRESULT ZelvanInfoObject::NodeNum(short Ndx, BSTR* result) {
    return entryText(&vantry::ZelvanInfo::NodeNum, Ndx, result);
}

HRESULT ZelvanInfoObject::DebugPrint(BSTR strError) {
    try {
        core_->DebugPrint(fromBSTR(strError));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT ZelvanInfoObject::DebugMessage(BSTR strError) {
    try {
        core_->DebugMessage(fromBSTR(strError));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

HRESULT ZelvanInfoObject::DebugAssert(VARIANT vntExpr) {
    try {
        core_->DebugAssert(debugArgument(vntExpr));
        return S_OK;
    } catch (...) {
        return fail();
    }
}

}  // namespace vantry::com
