// The installed message-box hook, guarded by a mutex because the user-interface thread installs
// it while task threads may call it.
#include "engine/MessageBoxHook.h"

#include <mutex>

#include "foundation/Logger.h"

namespace engine {
namespace {

struct HookSlot {
  std::mutex mutex;
  MsgDlgHook hook;
};

// Never destroyed: a detached dialog worker may still ask for a box during exit.
HookSlot& Slot() {
  static HookSlot* slot = new HookSlot();
  return *slot;
}

}  // namespace

void SetMsgDlgHook(MsgDlgHook hook) {
  std::lock_guard<std::mutex> lock(Slot().mutex);
  Slot().hook = std::move(hook);
}

int ShowMsgDlg(void* parent, int type, const std::wstring& messageId, const std::wstring& detailId) {
  MsgDlgHook hook;
  {
    std::lock_guard<std::mutex> lock(Slot().mutex);
    hook = Slot().hook;
  }
  if (!hook) {
    Logger::Write(LogLevel::Warning, L"message box without user interface: type %d, [%s] [%s]", type,
                  messageId, detailId);
    return 0;
  }
  return hook(parent, type, messageId, detailId);
}

}  // namespace engine
