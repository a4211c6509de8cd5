// Parsing of attribute values shared by the layout loader and by code.
#include "toolkit/Attributes.h"

#include <cwctype>

namespace toolkit {
namespace {

// Leaves i at the first non-blank character, or at text.size() when only blanks remain.
void SkipBlanks(std::wstring_view text, size_t& i) {
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
}

// Reads `key=` and a quoted value; false at the end or on malformed input.
bool ReadPair(std::wstring_view text, size_t& i, std::wstring& key, std::wstring& value) {
  SkipBlanks(text, i);
  size_t start = i;
  while (i < text.size() && text[i] != L'=' && !std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  // An empty key ends the list: the text is exhausted, or it continues with '='.
  if (i == start) return false;
  key.assign(text.substr(start, i - start));
  SkipBlanks(text, i);
  // A key without '=' fails the pair, so in `a b="1"` parsing stops at `a` and `b` is never read.
  if (i >= text.size() || text[i] != L'=') return false;
  ++i;
  SkipBlanks(text, i);
  if (i >= text.size()) return false;
  wchar_t quote = text[i];
  // An unquoted value runs to the next blank, so `a=1 b=2` yields "1" and "2".
  if (quote != L'"' && quote != L'\'') {
    start = i;
    while (i < text.size() && !std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    value.assign(text.substr(start, i - start));
    return true;
  }
  ++i;
  start = i;
  while (i < text.size() && text[i] != quote) ++i;
  // An unclosed quote drops this pair and everything after it.
  if (i >= text.size()) return false;
  value.assign(text.substr(start, i - start));
  // Steps past the closing quote so the next pair starts after it.
  ++i;
  return true;
}

// Splits on commas and parses each piece with ParseInt's fallback of 0, so "1,,3" gives {1,0,3}. A
// trailing comma adds nothing: "1," gives {1}.
std::vector<int> ParseIntList(std::wstring_view text) {
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != L',') ++i;
    out.push_back(ParseInt(text.substr(start, i - start)));
    if (i < text.size()) ++i;
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view list) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  size_t i = 0;
  std::wstring key, value;
  while (i < list.size() && ReadPair(list, i, key, value)) out.emplace_back(key, value);
  return out;
}

// Skips leading blanks and reads an optional sign, then digits up to the first non-digit, so
// "12px" gives 12. With no digit, as in "" or "-", the result is fallback.
int ParseInt(std::wstring_view text, int fallback) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  if (i >= text.size() || text[i] < L'0' || text[i] > L'9') return fallback;
  long long value = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    value = value * 10 + (text[i++] - L'0');
    // Clamping at each step keeps the long long from overflowing on long inputs: "-99999999999"
    // gives -2147483647.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int>(negative ? -value : value);
}

// Case-sensitive apart from the two spellings listed: "True" or "yes" is false.
bool ParseBool(std::wstring_view text) { return text == L"true" || text == L"TRUE" || text == L"1"; }

RECT ParseRect(std::wstring_view text) {
  std::vector<int> v = ParseIntList(text);
  // Pads missing parts with 0 and drops any extras, so "1,2" becomes {1,2,0,0}.
  v.resize(4, 0);
  return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(std::wstring_view text) {
  std::vector<int> v = ParseIntList(text);
  v.resize(2, 0);
  return SIZE{v[0], v[1]};
}

std::optional<Color> ParseColor(std::wstring_view text) {
  while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == L'#') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    text.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  // Only 6 or 8 hex digits are accepted; "#FFF" is rejected.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  Color value = 0;
  for (wchar_t c : text) {
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return std::nullopt;
    value = (value << 4) | static_cast<Color>(digit);
  }
  // "#FF0000" gives 0x00FF0000 after the loop, and this makes it opaque: 0xFFFF0000.
  if (text.size() == 6) value |= 0xFF000000u;
  return value;
}

std::optional<ImageSpec> ParseImageSpec(std::wstring_view text) {
  ImageSpec spec;
  // Text without '=' is taken whole as the file name, trimmed of spaces only.
  if (text.find(L'=') == std::wstring_view::npos) {
    while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    spec.file.assign(text);
    return spec;
  }
  // A later duplicate key overwrites an earlier one, and unknown keys are ignored. An unreadable
  // mask leaves hasMask false, and an unreadable fade becomes 255.
  for (auto& [key, value] : ParseAttributeList(text)) {
    if (key == L"file" || key == L"res") spec.file = value;
    else if (key == L"source") { spec.source = ParseRect(value); spec.hasSource = true; }
    else if (key == L"dest") { spec.dest = ParseRect(value); spec.hasDest = true; }
    else if (key == L"corner") spec.corner = ParseRect(value);
    else if (key == L"mask") {
      if (auto c = ParseColor(value)) { spec.mask = *c; spec.hasMask = true; }
    } else if (key == L"fade") spec.fade = ParseInt(value, 255);
    else if (key == L"hole") spec.hole = ParseBool(value);
    else if (key == L"xtiled") spec.xtiled = ParseBool(value);
    else if (key == L"ytiled") spec.ytiled = ParseBool(value);
  }
  // Attributes without file or res make the whole spec unusable.
  if (spec.file.empty()) return std::nullopt;
  return spec;
}

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  // Disjoint rectangles give an empty rectangle rather than a negative size: {0,0,10,10} and
  // {20,0,30,10} give left 20 and right 10, so right becomes 20.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace toolkit
