// Type-safe printf-style formatting for the log and every formatted text.
// The format strings stay printf-style ("%s", "%d", "%I64d", "%.2f", "%04d", ...), but each
// argument carries its type: "%s" takes narrow (UTF-8) and wide texts alike, integers of any
// width work with any integer conversion, and a mismatch never reads past the arguments.
// A conversion without an argument prints nothing. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace fmtarg {

struct Arg {
  enum class Kind { Int, Uint, Double, Narrow, Wide, Pointer };
  Kind kind = Kind::Int;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string_view narrow;
  std::wstring_view wide;
  const void* ptr = nullptr;
};

template <typename T>
Arg Make(const T& v) {
  using U = std::decay_t<T>;
  Arg a;
  if constexpr (std::is_same_v<U, bool>) {
    a.kind = Arg::Kind::Int;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, wchar_t>) {
    a.kind = Arg::Kind::Int;
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_enum_v<U>) {
    a.kind = Arg::Kind::Int;
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    a.kind = Arg::Kind::Int;
    a.i = v;
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = Arg::Kind::Uint;
    a.u = v;
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = Arg::Kind::Double;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    a.kind = Arg::Kind::Narrow;
    if constexpr (std::is_pointer_v<T>) {
      a.narrow = v ? std::string_view(v) : std::string_view("(null)");
    } else {
      a.narrow = std::string_view(v);
    }
  } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
    a.kind = Arg::Kind::Wide;
    if constexpr (std::is_pointer_v<T>) {
      a.wide = v ? std::wstring_view(v) : std::wstring_view(L"(null)");
    } else {
      a.wide = std::wstring_view(v);
    }
  } else if constexpr (std::is_pointer_v<U>) {
    a.kind = Arg::Kind::Pointer;
    a.ptr = static_cast<const void*>(v);
  } else {
    static_assert(sizeof(T) == 0, "type cannot be formatted");
  }
  return a;
}

std::string FormatList(std::string_view fmt, std::initializer_list<Arg> args);
std::wstring FormatListW(std::wstring_view fmt, std::initializer_list<Arg> args);

}  // namespace fmtarg

// Narrow result: wide arguments are written as UTF-8.
template <typename... Args>
std::string FormatA(std::string_view fmt, const Args&... args) {
  return fmtarg::FormatList(fmt, {fmtarg::Make(args)...});
}

// Wide result: narrow arguments are read as UTF-8.
template <typename... Args>
std::wstring FormatW(std::wstring_view fmt, const Args&... args) {
  return fmtarg::FormatListW(fmt, {fmtarg::Make(args)...});
}
