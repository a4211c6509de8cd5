// The one formatter: parses printf conversions and renders each typed argument.
#include "foundation/Format.h"

#include <cstdio>
#include <vector>

#include "platform/Text.h"

namespace fmtarg {
namespace {

// One parsed conversion: flags in the order written, width and precision -1 when absent, conv 0
// when the format ended before a conversion letter.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conv = 0;
};

// Reads one conversion after '%' starting at fmt[i]; returns the index after it.
template <typename Ch>
size_t ParseSpec(std::basic_string_view<Ch> fmt, size_t i, Spec& s) {
  const size_t n = fmt.size();
  while (i < n && (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == ' ' || fmt[i] == '#' || fmt[i] == '0')) {
    s.flags.push_back(static_cast<char>(fmt[i]));
    ++i;
  }
  if (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
    // Digits stop being read once the value reaches 10000, so a long run of digits cannot overflow
    // the int.
    s.width = 0;
    while (i < n && fmt[i] >= '0' && fmt[i] <= '9' && s.width < 10000) s.width = s.width * 10 + (fmt[i++] - '0');
  }
  if (i < n && fmt[i] == '.') {
    ++i;
    s.precision = 0;
    while (i < n && fmt[i] >= '0' && fmt[i] <= '9' && s.precision < 10000) s.precision = s.precision * 10 + (fmt[i++] - '0');
  }
  // Length modifiers carry no meaning here: every argument knows its own width.
  for (;;) {
    // C and Microsoft modifiers are both skipped, so "%I64d", "%lld" and "%d" parse alike.
    if (i < n && (fmt[i] == 'h' || fmt[i] == 'l' || fmt[i] == 'L' || fmt[i] == 'z' || fmt[i] == 'j' ||
                  fmt[i] == 't' || fmt[i] == 'q')) {
      ++i;
    } else if (i + 2 < n && fmt[i] == 'I' && fmt[i + 1] == '6' && fmt[i + 2] == '4') {
      i += 3;
    } else if (i + 2 < n && fmt[i] == 'I' && fmt[i + 1] == '3' && fmt[i + 2] == '2') {
      i += 3;
    } else if (i < n && fmt[i] == 'I') {
      ++i;
    } else {
      break;
    }
  }
  // Whatever character follows the modifiers is taken as the conversion letter.
  if (i < n) s.conv = static_cast<char>(fmt[i++]);
  return i;
}

// Rebuilds a C format from the spec with the caller's letter and length modifier: flags "0", width
// 4, "ll" and 'd' give "%04lld".
std::string BuildFmt(const Spec& s, char conv, const char* lenmod) {
  std::string f(1, '%');
  f += s.flags;
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) {
    f.push_back('.');
    f += std::to_string(s.precision);
  }
  f += lenmod;
  f.push_back(conv);
  return f;
}

template <typename T>
std::string RenderC(const Spec& s, char conv, const char* lenmod, T value) {
  const std::string f = BuildFmt(s, conv, lenmod);
  char small[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // snprintf returns the full length needed, without the terminator.
  int len = std::snprintf(small, sizeof(small), f.c_str(), value);
  // A negative length is an encoding error, and the argument prints nothing.
  if (len < 0) return std::string();
  if (static_cast<size_t>(len) < sizeof(small)) return std::string(small, static_cast<size_t>(len));
  // A text of 128 characters or more is rendered again into exactly len + 1 bytes; the resize then
  // drops the terminator.
  std::string big(static_cast<size_t>(len) + 1, '\0');
  std::snprintf(big.data(), big.size(), f.c_str(), value);
#pragma GCC diagnostic pop
  big.resize(static_cast<size_t>(len));
  return big;
}

// Pads a rendered text (counted in characters) to the conversion's width.
template <typename Str>
void Pad(Str& text, const Spec& s) {
  // Only text and %c are padded here, because numbers get their width from snprintf; padding is
  // always spaces, so "%-5s" with "ab" gives "ab   ".
  if (s.width < 0 || text.size() >= static_cast<size_t>(s.width)) return;
  const size_t fill = static_cast<size_t>(s.width) - text.size();
  if (s.flags.find('-') != std::string::npos) {
    text.append(fill, ' ');
  } else {
    text.insert(0, fill, ' ');
  }
}

// Renders one argument. Strings come back wide so that width and precision count characters.
std::wstring RenderWide(const Spec& s, const Arg* a) {
  if (!a) return std::wstring();
  switch (s.conv) {
    case 's':
    case 'S': {
      std::wstring text;
      // A number under %s prints in decimal, and a double as %g with the same flags; a pointer
      // under %s gives only padding.
      if (a->kind == Arg::Kind::Narrow) text = platform::Utf8ToWide(a->narrow);
      else if (a->kind == Arg::Kind::Wide) text = std::wstring(a->wide);
      else if (a->kind == Arg::Kind::Int) text = std::to_wstring(a->i);
      else if (a->kind == Arg::Kind::Uint) text = std::to_wstring(a->u);
      else if (a->kind == Arg::Kind::Double) text = platform::Utf8ToWide(RenderC(s, 'g', "", a->d));
      // Precision cuts in wchar_t units, not UTF-8 bytes: "%.2s" of a UTF-8 "héllo" gives "hé".
      if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(static_cast<size_t>(s.precision));
      Pad(text, s);
      return text;
    }
    case 'c': {
      std::wstring text(1, a->kind == Arg::Kind::Uint ? static_cast<wchar_t>(a->u) : static_cast<wchar_t>(a->i));
      Pad(text, s);
      return text;
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      // %i is handled as %d.
      const char conv = (s.conv == 'i') ? 'd' : s.conv;
      if (a->kind == Arg::Kind::Int) {
        if (conv == 'd') return platform::Utf8ToWide(RenderC(s, 'd', "ll", static_cast<long long>(a->i)));
        // A signed value under %u, %x or %o is reinterpreted as 64-bit unsigned: -1 with %x gives
        // ffffffffffffffff.
        return platform::Utf8ToWide(RenderC(s, conv, "ll", static_cast<unsigned long long>(a->i)));
      }
      if (a->kind == Arg::Kind::Uint) {
        // An unsigned value under %d is printed with %llu, so values above the signed range stay
        // positive.
        if (conv == 'd') return platform::Utf8ToWide(RenderC(s, 'u', "ll", static_cast<unsigned long long>(a->u)));
        return platform::Utf8ToWide(RenderC(s, conv, "ll", static_cast<unsigned long long>(a->u)));
      }
      // A double under an integer conversion is cut toward zero: 2.9 with %d gives 2.
      if (a->kind == Arg::Kind::Double) return platform::Utf8ToWide(RenderC(s, 'd', "ll", static_cast<long long>(a->d)));
      if (a->kind == Arg::Kind::Pointer) return platform::Utf8ToWide(RenderC(s, 'p', "", a->ptr));
      // Text under an integer conversion is printed as %s with the same width and precision.
      Spec str = s;
      str.conv = 's';
      return RenderWide(str, a);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      // Under a floating conversion, text and pointers print as 0.0.
      double v = a->kind == Arg::Kind::Double ? a->d
                 : a->kind == Arg::Kind::Int  ? static_cast<double>(a->i)
                 : a->kind == Arg::Kind::Uint ? static_cast<double>(a->u)
                                              : 0.0;
      return platform::Utf8ToWide(RenderC(s, s.conv, "", v));
    }
    case 'p':
      return platform::Utf8ToWide(RenderC(s, 'p', "", a->ptr));
    // An unknown conversion prints nothing, but the argument it took stays used up, so later
    // conversions do not shift.
    default:
      return std::wstring();
  }
}

template <typename Ch>
std::wstring FormatImpl(std::basic_string_view<Ch> fmt, std::initializer_list<Arg> args) {
  std::wstring out;
  out.reserve(fmt.size() + 16 * args.size());
  const Arg* next = args.begin();
  const Arg* end = args.end();
  size_t i = 0;
  const size_t n = fmt.size();
  // Literal text is collected in the format's own character type and converted in one piece, so a
  // UTF-8 sequence is never split.
  std::basic_string<Ch> literal;
  auto flush = [&]() {
    if (literal.empty()) return;
    if constexpr (std::is_same_v<Ch, char>) out += platform::Utf8ToWide(literal);
    else out += literal;
    literal.clear();
  };
  while (i < n) {
    Ch c = fmt[i];
    if (c != '%') {
      literal.push_back(c);
      ++i;
      continue;
    }
    // "%%" gives one percent sign and takes no argument.
    if (i + 1 < n && fmt[i + 1] == '%') {
      literal.push_back(c);
      i += 2;
      continue;
    }
    flush();
    Spec s;
    i = ParseSpec(fmt, i + 1, s);
    // conv stays 0 only when the format ends inside a conversion, so a trailing % and its flags
    // print nothing.
    if (s.conv == 0) break;
    // Arguments are taken in order. Once they run out, each conversion gets null and prints
    // nothing, and arguments left over are ignored.
    const Arg* a = next != end ? next++ : nullptr;
    out += RenderWide(s, a);
  }
  flush();
  return out;
}

}  // namespace

std::string FormatList(std::string_view fmt, std::initializer_list<Arg> args) {
  // The narrow form formats in wide characters and converts the whole result to UTF-8 at the end.
  return platform::WideToUtf8(FormatImpl(fmt, args));
}

std::wstring FormatListW(std::wstring_view fmt, std::initializer_list<Arg> args) {
  return FormatImpl(fmt, args);
}

}  // namespace fmtarg
