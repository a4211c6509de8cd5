// Hands the skin archive and the window icon, both linked into the executable, to the toolkit.
// Call once on the user-interface thread before the first window is created: it makes the
// calling thread the user-interface thread.
#pragma once

namespace ui {

// False (logged) when the skin archive is missing, empty or unreadable; the icon is optional.
bool InstallSkin();

}  // namespace ui
