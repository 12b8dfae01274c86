// A rule of the code broken by the code itself (a transition called in the wrong state): an
// assertion in a debug build, and in any other build the automation error 51 "Internal error"
// that the page sees and every test sees as an unexpected exception, never a silent no-op.
#pragma once

namespace vantry {

[[noreturn]] void programError(const char* what);

}  // namespace vantry
