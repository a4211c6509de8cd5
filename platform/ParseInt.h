// Reading a decimal number at the start of a text, the way atoi does. Pure function; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Leading white space (space, \t \n \v \f \r) and one sign are accepted, reading stops at the
// first non-digit, no digits give 0; the result saturates to the 32-bit range.
int32_t ParseLeadingInt32(std::wstring_view text);

}  // namespace platform
