// The member tables of the two automation interfaces, in virtual-table order, built from the
// type library the first time each is asked for (AutomationError when it cannot be read).
#pragma once

#include "com/MemberTable.h"

namespace vantry::com {

const MemberTable& dbInterfaceMembers();
const MemberTable& zelvanInfoMembers();

}  // namespace vantry::com
