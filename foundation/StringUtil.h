// Text helpers (SplitString, UrlEncode, HasControlCharacter, LowerAscii, CompareNumberLists), plus
// the atoi-like number reading that several settings use. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends every maximal run of characters not in `delimiters`, in order. Runs of delimiters
// count as one; leading and trailing delimiters give nothing; no empty piece is ever appended.
void SplitString(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view delimiters);
void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters);

// Query-value encoding: ASCII letters, digits and "-_.~" stay, a space becomes "+", every other
// byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view bytes);

// True when the bytes hold a C0 control character (CR, LF, NUL, tab, ...) or DEL: such a text
// from a peer would start a header or log line of its own.
bool HasControlCharacter(std::string_view bytes);

// The bytes with A-Z made a-z; every other byte as it is (header names, schemes, hex digests).
std::string LowerAscii(std::string_view bytes);

// Reads a decimal number like atoi: leading white space and a sign accepted, reading stops at
// the first non-digit, no digits give 0; saturated to the 32-bit range.
int32_t ParseLeadingInt(std::wstring_view text);

// Compares lists of numbers such as dates (2021-3-5 equals 2021-03-05; 2021-03 is before
// 2021-03-01): negative, 0 or positive as `a` is before, equal to or after `b`. Each text is
// split with its own delimiter set; the first differing number decides (a's minus b's,
// clamped to int), else the count of pieces.
int CompareNumberLists(std::wstring_view a, std::wstring_view b, std::wstring_view delimitersA,
                       std::wstring_view delimitersB);
