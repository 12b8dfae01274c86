#include "model/ProgramError.h"

#include <cassert>
#include <string>

#include "automation/AutomationError.h"

namespace vantry {

void programError(const char* what) {
    assert(!what && "a rule of the code was broken");  // `what` names it in the debugger
    throw AutomationError(hresult::Unexpected, ascii("Internal error: " + std::string(what)));
}

}  // namespace vantry
