// Win32: the system code page (CP_ACP) and the platform's own automation conversion.
#include "automation/TextConversion.h"

#include <windows.h>
#include <oleauto.h>

#include "platform/win32/WinHandles.h"

namespace vantry {

std::string toCodePage(const BStr& text) {
    if (text.empty()) return std::string();
    auto wide = reinterpret_cast<const wchar_t*>(text.data());
    int count = ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(count > 0 ? count : 0, '\0');
    if (count > 0)
        ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), count,
                              nullptr, nullptr);
    return out;
}

BStr fromCodePage(const char* bytes, size_t count) {
    if (count == 0) return BStr();
    int wideCount = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count), nullptr, 0);
    BStr out(wideCount > 0 ? wideCount : 0, u'\0');
    if (wideCount > 0)
        ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count),
                              reinterpret_cast<wchar_t*>(out.data()), wideCount);
    return out;
}

BStr doubleToText(double value) {
    win32::UniqueBstr text;
    if (FAILED(::VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, text.put())))
        return doubleToTextPortable(value);
    return BStr(reinterpret_cast<const char16_t*>(text.get()), ::SysStringLen(text.get()));
}

}  // namespace vantry
