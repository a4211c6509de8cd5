// Looks at toolkit windows on an X display through Xlib (kept apart from the tests: Xlib's macros
// clash with GoogleTest's names). User-interface thread.
#pragma once

#include <cstdint>

namespace toolkit_test {

// The X window of an SDL window id, 0 when it has none.
std::uint64_t XWindowOf(std::uint32_t sdlWindowId);
// The window it is transient for (WM_TRANSIENT_FOR), 0 when none.
std::uint64_t TransientForOf(std::uint32_t sdlWindowId);

}  // namespace toolkit_test
