// The symbols that the automation conversion of a number takes from a locale's settings.
#pragma once

#include "automation/TextConversion.h"

namespace vantry::win32 {

// The decimal separator and negative sign of `locale` (an LCID, the user's overrides
// included for the user's own), as the platform's conversion reads them.
NumberSymbols localeNumberSymbols(unsigned long locale);

}  // namespace vantry::win32
