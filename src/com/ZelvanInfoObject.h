// The COM class ZelvanInfo: its default interface _ZelvanInfo over one core
// vantry::ZelvanInfo.
#pragma once

#include <memory>

#include "Vantry_h.h"
#include "com/AutomationObject.h"
#include "com/ForwardedMembers.h"
#include "com/InterfaceMembers.h"
#include "directory/ZelvanInfo.h"

namespace vantry::com {

// Supplies the interface id, program id and member table that the automation base takes as its
// traits. The object declares its members through two macro lists and keeps one core object behind
// them.
struct ZelvanInfoTraits {
    static const IID& iid() { return IID__ZelvanInfo; }
    static constexpr const wchar_t* progId = L"Vantry.ZelvanInfo";
    static const MemberTable& members() { return zelvanInfoMembers(); }
};

class ZelvanInfoObject final : public AutomationObject<_ZelvanInfo, ZelvanInfoTraits> {
public:
    using Traits = ZelvanInfoTraits;
    ZelvanInfoObject();

    VANTRY_ZELVAN_INFO_ANSWERS(VANTRY_DECLARE_MEMBER)
    VANTRY_DEBUG_STATEMENTS(VANTRY_DECLARE_MEMBER)

private:
    // Sole owner: the core object is destroyed together with this COM object.
    std::unique_ptr<vantry::ZelvanInfo> core_;
};

}  // namespace vantry::com
