// Host keys: members that pages still call, with no effect at the host or on the object.
#include "core/DBInterface.h"

namespace vantry {

int16_t DBInterface::initHostKey(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                 int16_t, int16_t) {
    return 0;
}

BStr DBInterface::doHostKey() { return BStr(); }

}  // namespace vantry
