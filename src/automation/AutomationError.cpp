/*
 * Builds faults that carry their description in UTF-16 and, converted once, in UTF-8 for what().
 */
#include "automation/AutomationError.h"

#include <utility>

namespace vantry {

// what_ is made from the member, since the parameter has been moved from; description_ must
// therefore stay declared before what_.
AutomationError::AutomationError(HResult code, BStr description)
    : code_(code), description_(std::move(description)), what_(toUtf8(description_)) {}

AutomationError AutomationError::invalidArgument() {
    return AutomationError(hresult::InvalidArg, ascii("Invalid procedure call or argument"));
}

}  // namespace vantry
