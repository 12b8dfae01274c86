// The member tables of the two automation interfaces, in virtual-table order.
#pragma once

#include "com/MemberTable.h"

namespace vantry::com {

const MemberTable& dbInterfaceMembers();
const MemberTable& zelvanInfoMembers();

}  // namespace vantry::com
