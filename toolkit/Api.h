// Free functions of the toolkit for windows by handle: posting and sending window messages from
// any thread, running code on the user-interface thread, ending the message loop.
#pragma once

#include <functional>

#include "toolkit/Types.h"

namespace toolkit {

// Any thread. Dropped (false) for a destroyed window; FIFO otherwise.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Any thread. Blocks until handled (served in every loop, nested modal loops included);
// 0 at once for a destroyed window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Any thread: queue a function for the user-interface thread / run it there and wait.
void PostTask(std::function<void()> task);
void RunOnUiThread(std::function<void()> task);
// User-interface thread: ends CPaintManagerUI::MessageLoop.
void PostQuitMessage(int code);
bool IsUiThread();
bool IsWindow(HWND hwnd);

}  // namespace toolkit
