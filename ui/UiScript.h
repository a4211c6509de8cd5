// A script of user actions for end-to-end runs of the real program: when ORV_UI_SCRIPT names a
// file, a helper thread reads it line by line and acts on the windows as a user would (clicks go
// through the toolkit's real input path), waits for windows, boxes and texts, and saves
// screenshots and the work list. Each step's outcome is appended to ORV_UI_SCRIPT_LOG.
// Without ORV_UI_SCRIPT nothing happens. The helper thread touches windows only through
// PostTask and RunOnUiThread.
//
// Commands (one per line; "#" starts a comment; windows: main, work, box, settings, patch (the
// patch selection), selected (its view of the selected patches)):
//   wait <window> [ms]                  the window exists
//   gone <window> [ms]                  no window of the kind is left (a closed dialog is gone)
//   click <window> <control>            mouse click on the named control
//   box <messageId> [ms]                a message box with this message id ("*": any) is open
//   text <window> <control> <id> [ms]   the control holds this text (id or plain text)
//   language <index>                    picks an entry of the main window's language list
//   screenshot <window> <path>          PNG of the window
//   rows <path>                         the work list, one row a line: type, version, size, state
//   sleep <ms>
//   quit                                closes the main window
#pragma once

#include <string>
#include <vector>

namespace ui {

// Starts the script named by ORV_UI_SCRIPT (no-op without it). Call on the user-interface
// thread once the main window is shown.
void StartUiScriptFromEnvironment();

// Runs the script lines on the calling thread (not the user-interface thread); false at the
// first failed step. `logPath` may be empty.
bool RunUiScript(const std::vector<std::string>& lines, const std::string& logPath);

}  // namespace ui
