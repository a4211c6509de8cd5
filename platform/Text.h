// Text conversions between UTF-8, wide text (UTF-32 here) and UTF-16LE.
// Invalid input never fails: bad bytes or lone surrogates become U+FFFD. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// UTF-16 little-endian bytes of a wide text (characters outside the BMP as surrogate pairs).
std::string WideToUtf16Le(std::wstring_view text);
// Wide text from UTF-16 little-endian bytes (an odd trailing byte is dropped).
std::wstring Utf16LeToWide(std::string_view bytes);

// "The thread's ANSI code page" is UTF-8 on this platform.
inline std::wstring AnsiToWide(std::string_view text) { return Utf8ToWide(text); }
inline std::string WideToAnsi(std::wstring_view text) { return WideToUtf8(text); }

// ASCII-only case folding, for names compared without regard to case.
std::wstring AsciiLower(std::wstring_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace platform
