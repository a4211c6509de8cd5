// The program's start-up, message loop and teardown (the body of main). Main thread only.
#pragma once

// Runs the tool: single-instance lock (or the "/selfupd" hand-over), settings and log threshold,
// skin archive, libcurl, the main window and its message loop, then the teardown. Returns 0 on
// every path.
namespace ui {

int RunOfflineUpd(int argc, char** argv);

}  // namespace ui
