// The COM class DBInterface: its default interface _DBInterface over one core
// vantry::DBInterface, created on (and only ever entered from) its apartment's thread, so
// that the idle timer's ticks come through that thread's message pump.
#pragma once

#include <memory>

#include "Vantry_h.h"
#include "com/AutomationObject.h"
#include "com/ForwardedMembers.h"
#include "com/InterfaceMembers.h"
#include "core/DBInterface.h"

namespace vantry::com {

struct DBInterfaceTraits {
    static const IID& iid() { return IID__DBInterface; }
    static constexpr const wchar_t* progId = L"Vantry.DBInterface";
    static const MemberTable& members() { return dbInterfaceMembers(); }
};

class DBInterfaceObject final : public AutomationObject<_DBInterface, DBInterfaceTraits> {
public:
    using Traits = DBInterfaceTraits;
    DBInterfaceObject();
    explicit DBInterfaceObject(Platform platform);  // over a core with these services

    VANTRY_DB_INTERFACE_ANSWERS(VANTRY_DECLARE_MEMBER)
    VANTRY_DEBUG_STATEMENTS(VANTRY_DECLARE_MEMBER)
    HRESULT STDMETHODCALLTYPE get_HandleCnt(short* PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE RetTagName(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE RetUse(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE RetExtra(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE ClearDBBuf(short* PageNdx, short* result) override;

private:
    // `name`: the calling member's, for a fault's event.
    HRESULT pageBack(int16_t (vantry::DBInterface::*member)(int16_t&), short* PageNdx,
                     short* result, const char* name = __builtin_FUNCTION());
    HRESULT readBack(BStr (vantry::DBInterface::*member)(int16_t&, int16_t&), short* Handle,
                     short* PageNdx, BSTR* result, const char* name = __builtin_FUNCTION());

    std::unique_ptr<vantry::DBInterface> core_;
};

}  // namespace vantry::com
