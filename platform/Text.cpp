// UTF-8 / UTF-32 / UTF-16LE conversions with replacement of invalid sequences.
#include "platform/Text.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Unicode scalar values: at most 0x10FFFF and outside the surrogate range D800–DFFF.
bool IsValidScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Encodes one scalar as 1 to 4 bytes; any invalid value is written as U+FFFD. For example, U+00E9
// gives C3 A9, because 0xE9 >> 6 = 3 → 0xC3 and 0xE9 & 0x3F = 0x29 → 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (!IsValidScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  // Each byte yields at most one wide character, so the input size is an upper bound.
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    // The lead byte fixes the sequence length and the smallest value that length may encode, which
    // is used below to reject overlong forms. A stray continuation byte or an F8–FF lead gives one
    // U+FFFD and advances a single byte.
    if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
    else { out.push_back(static_cast<wchar_t>(kReplacement)); ++i; continue; }
    int got = 1;
    // Stops early at the end of input or at any byte that is not 10xxxxxx.
    while (got < len && i + got < n &&
           (static_cast<unsigned char>(text[i + got]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + got]) & 0x3F);
      ++got;
    }
    // Truncated, overlong (C0 80 decodes to 0 < 0x80), surrogate or too-large sequences (F4 90 80
    // 80 = 0x110000) become one U+FFFD. Only the `got` bytes read are skipped, so the byte that
    // broke a sequence is examined again as a new lead.
    if (got < len || c < min || !IsValidScalar(c)) {
      out.push_back(static_cast<wchar_t>(kReplacement));
      i += got;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += len;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // Wide characters are 32-bit here, so each one is a whole code point.
  for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(w));
  return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
  std::string out;
  // Two bytes per character; characters outside the BMP take four, and the string grows past this.
  out.reserve(text.size() * 2);
  auto put = [&out](unsigned u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
  };
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    if (!IsValidScalar(c)) c = kReplacement;
    if (c < 0x10000) {
      put(c);
    } else {
      // For U+1F600, c becomes 0xF600, giving the high unit D800 | 0x3D = D83D and the low unit
      // DC00 | 0x200 = DE00.
      c -= 0x10000;
      put(0xD800 | (c >> 10));
      put(0xDC00 | (c & 0x3FF));
    }
  }
  return out;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
  std::wstring out;
  // Integer division drops a final odd byte.
  const size_t units = bytes.size() / 2;
  auto unit = [&bytes](size_t k) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * k])) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
  };
  for (size_t k = 0; k < units; ++k) {
    unsigned u = unit(k);
    // Only a high surrogate followed directly by a low one is combined: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      unsigned v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
        ++k;
        continue;
      }
    }
    // A lone high or low surrogate becomes U+FFFD, and the unit after it is left to be read on its
    // own.
    if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
    out.push_back(static_cast<wchar_t>(u));
  }
  return out;
}

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) {
    // Only A–Z are folded; all other characters, including non-ASCII letters, stay as they are.
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  }
  return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  // Folding maps one character to one character, so texts of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
    if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform
