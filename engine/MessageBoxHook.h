// The engine's way to the modal message box. The engine never includes user-interface code: the
// user interface installs a hook that opens its box (carrying the call to its own thread and
// waiting for the answer); tests install their own. Any thread may call ShowMsgDlg.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Box looks, as the user interface knows them.
inline constexpr int kMsgDlgInfo = 0;
inline constexpr int kMsgDlgError = 1;
inline constexpr int kMsgDlgQuestion = 2;

// parent (may be null), type, message text id, detail text id -> 1 when OK was pressed, else 0.
using MsgDlgHook =
    std::function<int(void* parent, int type, const std::wstring& messageId, const std::wstring& detailId)>;

// Installs the hook (an empty function removes it). Any thread.
void SetMsgDlgHook(MsgDlgHook hook);

// Opens the box through the hook and returns its result; without a hook logs and returns 0.
int ShowMsgDlg(void* parent, int type, const std::wstring& messageId, const std::wstring& detailId);

}  // namespace engine
