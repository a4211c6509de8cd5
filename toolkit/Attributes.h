// Parsing of attribute values shared by the layout loader and by code that builds controls from
// attribute strings: attribute lists, numbers, rectangles, colours, booleans and image specs.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/Types.h"

namespace toolkit {

// `name="value" other="value"` (double or single quotes) into pairs, in order. Malformed tails
// are ignored.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view list);

int ParseInt(std::wstring_view text, int fallback = 0);
bool ParseBool(std::wstring_view text);
// "l,t,r,b" with optional blanks; missing parts are 0.
RECT ParseRect(std::wstring_view text);
// "w,h".
SIZE ParseSize(std::wstring_view text);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB"; nullopt when unreadable.
std::optional<Color> ParseColor(std::wstring_view text);

// One image reference: a bare name, or file='..' source='..' dest='..' corner='..' mask='..' ...
struct ImageSpec {
  std::wstring file;
  bool hasSource = false;
  RECT source;
  bool hasDest = false;
  RECT dest;
  RECT corner;
  bool hasMask = false;
  Color mask = 0;
  int fade = 255;
  bool hole = false;
  bool xtiled = false;
  bool ytiled = false;
};
std::optional<ImageSpec> ParseImageSpec(std::wstring_view text);

}  // namespace toolkit
