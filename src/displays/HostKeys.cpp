// Host keys: members of the automation interface that take their arguments and do nothing.
#include "core/DBInterface.h"

namespace vantry {

int16_t DBInterface::initHostKey(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                 int16_t, int16_t) {
    return 0;
}

BStr DBInterface::doHostKey() { return BStr(); }

}  // namespace vantry
