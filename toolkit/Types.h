// Basic value types of the toolkit: window handles, message parameters, rectangles, colours.
// Plain values; any thread.
#pragma once

#include <cstdint>

namespace toolkit {

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LANGID = std::uint16_t;

// A window handle is a checked id issued by the toolkit, never a pointer to a window object.
// nullptr stands for "no window".
struct WindowHandleTag;
using HWND = WindowHandleTag*;

struct POINT {
  int x = 0;
  int y = 0;
};

struct SIZE {
  int cx = 0;
  int cy = 0;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const RECT&) const = default;
};

RECT IntersectRects(const RECT& a, const RECT& b);

// Date as the date picker hands it over (wMonth 1..12, wDay 1..31).
struct SYSTEMTIME {
  std::uint16_t wYear = 1970;
  std::uint16_t wMonth = 1;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 1;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// 0xAARRGGBB.
using Color = std::uint32_t;

inline LPARAM MakeMouseLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
inline POINT MouseLParamToPoint(LPARAM l) {
  return POINT{static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

}  // namespace toolkit
