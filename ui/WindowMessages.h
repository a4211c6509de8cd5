// Custom window messages of the dialogs: worker and engine results reach the user-interface
// thread as these messages. Values only.
#pragma once

#include "toolkit/Messages.h"

namespace ui {

// Engine event `code` (0..21) arrives as WM_LOGIC_EVENT + code, sent by the task thread.
inline constexpr toolkit::UINT WM_LOGIC_EVENT = toolkit::WM_USER + 10;
// Proxy test result, posted by the test worker: wParam 1 usable, 0 not.
inline constexpr toolkit::UINT WM_PROXY_TEST_RESULT = toolkit::WM_USER + 100;
// Main window stage, posted by its download-start worker: wParam the stage.
inline constexpr toolkit::UINT WM_MAINDLG_STAGE = toolkit::WM_USER + 101;
// Asset query finished, sent by the settings dialog's query worker (wParam also 0x538).
inline constexpr toolkit::UINT WM_ASSET_QUERY_DONE = 0x538;
// Interface probe after a save finished, posted by its worker: wParam 3 for "V3", 2 for "V2".
inline constexpr toolkit::UINT WM_INTERFACE_PROBE_DONE = toolkit::WM_USER + 102;
// The work dialog's task thread has returned (posted by the engine's end hook): wParam the task.
inline constexpr toolkit::UINT WM_TASK_THREAD_ENDED = toolkit::WM_USER + 103;

}  // namespace ui
