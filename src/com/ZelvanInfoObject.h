// The COM class ZelvanInfo: its default interface _ZelvanInfo over one core
// vantry::ZelvanInfo.
#pragma once

#include <memory>

#include "Vantry_h.h"
#include "com/AutomationObject.h"
#include "com/InterfaceMembers.h"
#include "directory/ZelvanInfo.h"

namespace vantry::com {

struct ZelvanInfoTraits {
    static const IID& iid() { return IID__ZelvanInfo; }
    static constexpr const wchar_t* progId = L"Vantry.ZelvanInfo";
    static const MemberTable& members() { return zelvanInfoMembers(); }
};

class ZelvanInfoObject final : public AutomationObject<_ZelvanInfo, ZelvanInfoTraits> {
public:
    using Traits = ZelvanInfoTraits;
    ZelvanInfoObject();

    HRESULT STDMETHODCALLTYPE NumDataSources(BSTR Zelvan_Server, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE OrdoServerName(short Ndx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE OrdoServer(short Ndx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE TraskPort(short Ndx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE SQLPort(short Ndx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE NodeNum(short Ndx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE DebugPrint(BSTR strError) override;
    HRESULT STDMETHODCALLTYPE DebugMessage(BSTR strError) override;
    HRESULT STDMETHODCALLTYPE DebugAssert(VARIANT vntExpr) override;

private:
    std::unique_ptr<vantry::ZelvanInfo> core_;
};

}  // namespace vantry::com
