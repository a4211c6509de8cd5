// Start-up and teardown of the tool; see App.h.
#include "ui/App.h"

#include <curl/curl.h>

#include <string>
#include <vector>

#include "engine/MessageBoxHook.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/CommandLine.h"
#include "platform/NamedMutex.h"
#include "toolkit/Toolkit.h"
#include "ui/MainDlg.h"
#include "ui/MsgDlg.h"
#include "ui/SelfUpdateFlag.h"
#include "ui/SkinSetup.h"
#include "ui/UiScript.h"

namespace ui {
namespace {

constexpr uint32_t kSelfUpdateWaitMs = 60000;

// Own the single-instance lock, or wait for it after a self-update. False when this instance
// must end.
bool TakeInstanceLock(platform::NamedMutex& mutex) {
  const platform::NamedMutex::CreateResult created = mutex.Create("SingleInstanceMutex");
  if (created == platform::NamedMutex::CreateResult::Failed) {
    Logger::WriteA(LogLevel::Warning, "single-instance lock %s not available: %s", mutex.Path(),
                   mutex.LastError());
    return true;  // no guard, as without a mutex handle
  }
  if (created == platform::NamedMutex::CreateResult::Created) return true;
  ParseSelfUpdateSwitch();
  if (!SelfUpdateFlag.load()) {
    Logger::Write(LogLevel::Error, L"已有进程在运行，进程退出");
    mutex.Close();
    return false;
  }
  if (mutex.Wait(kSelfUpdateWaitMs) != platform::NamedMutex::WaitResult::Acquired) {
    Logger::Write(LogLevel::Error, L"自更新后进程启动等待超时，进程退出");
    mutex.Close();
    return false;
  }
  return true;
}

void RememberCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  platform::SetCommandLine(args);
}

// The engine opens its message boxes through this hook (from its task thread, too).
void InstallEngineMsgDlgHook() {
  engine::SetMsgDlgHook([](void* parent, int type, const std::wstring& messageId,
                           const std::wstring& detailId) {
    return ShowMsgDlg(static_cast<toolkit::HWND>(parent), static_cast<MsgDlgType>(type), messageId,
                      detailId);
  });
}

// The toolkit's own lines (an X error it survived, a skin it could not build) go to the log too.
void RouteToolkitLog() {
  toolkit::SetLogSink([](int level, const std::wstring& text) {
    Logger::Write(static_cast<LogLevel>(level), L"toolkit: %s", text);
  });
}

}  // namespace

int RunOfflineUpd(int argc, char** argv) {
  RememberCommandLine(argc, argv);
  platform::NamedMutex mutex;
  if (!TakeInstanceLock(mutex)) return 0;

  ConfigStore& config = ConfigStore::Instance();
  Logger::SetMaxLevel(config.GetLogLevel());
  RouteToolkitLog();

  toolkit::CPaintManagerUI::SetInstance(nullptr);
  if (!InstallSkin()) return 0;

  if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
    Logger::WriteA(LogLevel::Debug, " init curl_global_init success!");
  }
  InstallEngineMsgDlgHook();

  auto* mainDlg = new MainDlg();
  mainDlg->Create(nullptr, kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  mainDlg->SetIcon(kAppIconId);
  mainDlg->CenterWindow();
  mainDlg->ShowWindow(true, true);
  StartUiScriptFromEnvironment();

  toolkit::CPaintManagerUI::MessageLoop();

  delete mainDlg;
  if (mutex.Owns()) mutex.Release();
  mutex.Close();
  curl_global_cleanup();
  return 0;
}

}  // namespace ui
