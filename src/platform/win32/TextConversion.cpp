// Win32: the system code page (CP_ACP) and the platform's own automation conversions.
#include "automation/TextConversion.h"

#include <windows.h>
#include <oleauto.h>

#include <cmath>

#include "automation/AutomationError.h"
#include "platform/win32/LocaleNumbers.h"
#include "platform/win32/WinHandles.h"

namespace vantry {

namespace {

// Without best fit: a character the code page lacks becomes '?', never a look-alike that a
// page's check of a name or value would not have seen ("FIC101.\uFF33\uFF30" is not FIC101.SP).
// A UTF-8 system code page takes neither the flag nor a default character, and loses nothing.
int toCodePage(const BStr& text, char* out, int size) {
    auto wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    int count =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, out, size, "?", nullptr);
    if (count == 0 && ::GetLastError() == ERROR_INVALID_PARAMETER)
        count = ::WideCharToMultiByte(CP_ACP, 0, wide, length, out, size, nullptr, nullptr);
    return count;
}

}  // namespace

std::string toCodePage(const BStr& text) {
    if (text.empty()) return std::string();
    // A name's or a value's text converts in one call instead of two (the length, then the
    // bytes), into room for the longest form a code page gives it: four bytes a unit.
    char bytes[512];
    if (text.size() <= sizeof bytes / 4) {
        const int converted = toCodePage(text, bytes, sizeof bytes);
        if (converted > 0) return std::string(bytes, static_cast<size_t>(converted));
    }
    int count = toCodePage(text, nullptr, 0);
    std::string out(count > 0 ? static_cast<size_t>(count) : 0, '\0');
    if (count > 0) toCodePage(text, out.data(), count);
    return out;
}

BStr fromCodePage(const char* bytes, size_t count) {
    if (count == 0) return BStr();
    int wideCount = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count), nullptr, 0);
    BStr out(wideCount > 0 ? static_cast<size_t>(wideCount) : 0, u'\0');
    if (wideCount > 0)
        ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count),
                              reinterpret_cast<wchar_t*>(out.data()), wideCount);
    return out;
}

bool codePageIsSingleByte() {
    CPINFO info{};
    return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

namespace win32 {

NumberSymbols localeNumberSymbols(unsigned long locale) {
    NumberSymbols symbols;
    wchar_t text[16];
    auto read = [&](LCTYPE item, BStr& into) {
        const int count = ::GetLocaleInfoW(locale, item, text, 16);
        if (count > 0)
            into.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(count - 1));
    };
    read(LOCALE_SDECIMAL, symbols.decimal);
    read(LOCALE_SNEGATIVESIGN, symbols.negative);
    return symbols;
}

}  // namespace win32

// The platform's own conversion makes and frees a runtime locale for every number, under the
// runtime heap's lock that a busy server's threads would queue on; its rules are written out
// in doubleToTextPortable, with the user's symbols read once for the process. Infinities and
// NaNs, which no plant value is, keep the platform's own texts.
BStr doubleToText(double value) {
    if (std::isfinite(value)) {
        static const NumberSymbols symbols = win32::localeNumberSymbols(LOCALE_USER_DEFAULT);
        return doubleToTextPortable(value, symbols);
    }
    win32::UniqueBstr text;
    if (FAILED(::VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, text.put())))
        return doubleToTextPortable(value);
    return BStr(reinterpret_cast<const char16_t*>(text.get()), ::SysStringLen(text.get()));
}

// The platform has a text for a date that is not a number; a script engine refuses one.
BStr dateToText(double oleDate) {
    win32::UniqueBstr text;
    if (!dateHasText(oleDate) ||
        FAILED(::VarBstrFromDate(oleDate, LOCALE_USER_DEFAULT, 0, text.put())))
        throw AutomationError(hresult::TypeMismatch, ascii("Type mismatch"));
    return BStr(reinterpret_cast<const char16_t*>(text.get()), ::SysStringLen(text.get()));
}

}  // namespace vantry
