// Free functions of the toolkit.
#include "toolkit/Api.h"

#include "toolkit/Dispatcher.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {

// Each wrapper from here to IsUiThread hands its arguments straight to the matching Dispatcher
// call; the two task functions pass their function object on by move.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Dispatcher::Post(hwnd, msg, wParam, lParam); }
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Dispatcher::Send(hwnd, msg, wParam, lParam); }
void PostTask(std::function<void()> task) { Dispatcher::PostTask(std::move(task)); }
void RunOnUiThread(std::function<void()> task) { Dispatcher::RunOnUiThread(std::move(task)); }
void PostQuitMessage(int code) { Dispatcher::PostQuit(code); }
bool IsUiThread() { return Dispatcher::IsUiThread(); }
// Liveness is answered by WindowRegistry rather than Dispatcher, so a handle counts as a window
// only while the registry holds it as alive.
bool IsWindow(HWND hwnd) { return WindowRegistry::IsAlive(hwnd); }

}  // namespace toolkit
