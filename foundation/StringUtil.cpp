// SplitString, UrlEncode, HasControlCharacter, LowerAscii, ParseLeadingInt, CompareNumberLists.
#include "foundation/StringUtil.h"

#include <climits>

#include "platform/ParseInt.h"

namespace {

template <typename Ch>
void SplitImpl(std::basic_string_view<Ch> text, std::vector<std::basic_string<Ch>>& out,
               std::basic_string_view<Ch> delimiters) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = text.find_first_not_of(delimiters, i);
    if (start == std::basic_string_view<Ch>::npos) return;
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::basic_string_view<Ch>::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    i = end;
  }
}

}  // namespace

void SplitString(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view delimiters) {
  SplitImpl(text, out, delimiters);
}

void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters) {
  SplitImpl(text, out, delimiters);
}

bool HasControlCharacter(std::string_view bytes) {
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string LowerAscii(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string UrlEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

int32_t ParseLeadingInt(std::wstring_view s) { return platform::ParseLeadingInt32(s); }

int CompareNumberLists(std::wstring_view a, std::wstring_view b, std::wstring_view delimitersA,
                       std::wstring_view delimitersB) {
  std::vector<std::wstring> pa, pb;
  SplitString(a, pa, delimitersA);
  SplitString(b, pb, delimitersB);
  const size_t n = pa.size() < pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    const int64_t d = static_cast<int64_t>(ParseLeadingInt(pa[i])) - ParseLeadingInt(pb[i]);
    if (d != 0) return d > INT_MAX ? INT_MAX : (d < INT_MIN ? INT_MIN : static_cast<int>(d));
  }
  return static_cast<int>(pa.size()) - static_cast<int>(pb.size());
}
