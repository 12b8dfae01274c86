#include "com/ZelvanInfoObject.h"

#include "com/ComValues.h"
#include "platform/SystemServices.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {

using win32::fromBSTR;

namespace {

// A ZelvanInfo talks to nothing but the directory client.
Platform directoryPlatform() {
    Platform platform;
    platform.directory = systemDirectoryClients();
    return platform;
}

}  // namespace

ZelvanInfoObject::ZelvanInfoObject() : core_(std::make_unique<vantry::ZelvanInfo>(directoryPlatform())) {}

HRESULT ZelvanInfoObject::NumDataSources(BSTR Zelvan_Server, VARIANT* result) {
    return answer(result, [&] { return core_->NumDataSources(fromBSTR(Zelvan_Server)); });
}

HRESULT ZelvanInfoObject::OrdoServerName(short Ndx, BSTR* result) {
    return answer(result, [&] { return core_->OrdoServerName(Ndx); });
}

HRESULT ZelvanInfoObject::OrdoServer(short Ndx, BSTR* result) {
    return answer(result, [&] { return core_->OrdoServer(Ndx); });
}

HRESULT ZelvanInfoObject::TraskPort(short Ndx, BSTR* result) {
    return answer(result, [&] { return core_->TraskPort(Ndx); });
}

HRESULT ZelvanInfoObject::SQLPort(short Ndx, BSTR* result) {
    return answer(result, [&] { return core_->SQLPort(Ndx); });
}

HRESULT ZelvanInfoObject::NodeNum(short Ndx, BSTR* result) {
    return answer(result, [&] { return core_->NodeNum(Ndx); });
}

HRESULT ZelvanInfoObject::DebugPrint(BSTR strError) {
    return guarded([&] { core_->DebugPrint(fromBSTR(strError)); });
}

HRESULT ZelvanInfoObject::DebugMessage(BSTR strError) {
    return guarded([&] { core_->DebugMessage(fromBSTR(strError)); });
}

HRESULT ZelvanInfoObject::DebugAssert(VARIANT vntExpr) {
    return guarded([&] { core_->DebugAssert(debugArgument(vntExpr)); });
}

}  // namespace vantry::com
