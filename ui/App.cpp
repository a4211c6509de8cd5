// Start-up and teardown of the tool; see App.h.
#include "ui/App.h"

#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/MessageBoxHook.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/CommandLine.h"
#include "platform/NamedMutex.h"
#include "platform/Resource.h"
#include "toolkit/Toolkit.h"
#include "ui/MainDlg.h"
#include "ui/MsgDlg.h"
#include "ui/SelfUpdateFlag.h"
#include "ui/UiScript.h"

namespace {

constexpr uint32_t kSelfUpdateWaitMs = 60000;

// Step 1 and 2: own the single-instance lock, or wait for it after a self-update.
// False when this instance must end.
bool TakeInstanceLock(platform::NamedMutex& mutex) {
  platform::NamedMutex::CreateResult created = mutex.Create("SingleInstanceMutex");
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

// Step 5: the skin archive, copied into a buffer that lives until the process ends.
bool LoadSkin() {
  std::span<const uint8_t> zip = platform::FindResource(platform::kZipResourceType, platform::kSkinArchiveId);
  if (zip.empty()) return false;
  auto* buffer = new uint8_t[zip.size()];  // never freed: the toolkit reads it until exit
  std::memcpy(buffer, zip.data(), zip.size());
  if (!toolkit::CPaintManagerUI::SetResourceZip(buffer, zip.size())) {
    Logger::Write(LogLevel::Error, L"skin archive could not be opened (%u bytes)", zip.size());
    return false;
  }
  std::span<const uint8_t> icon = platform::FindResource(platform::kIconResourceType, platform::kAppIconId);
  if (!icon.empty()) {
    toolkit::CPaintManagerUI::RegisterIcon(platform::kAppIconId,
                                           std::string(reinterpret_cast<const char*>(icon.data()), icon.size()));
  }
  return true;
}

void RememberCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  platform::SetCommandLine(args);
}

}  // namespace

int RunOfflineUpd(int argc, char** argv) {
  RememberCommandLine(argc, argv);
  platform::NamedMutex mutex;
  if (!TakeInstanceLock(mutex)) return 0;

  ConfigStore& config = ConfigStore::Instance();
  Logger::SetMaxLevel(config.GetLogLevel());

  toolkit::CPaintManagerUI::SetInstance(nullptr);
  if (!LoadSkin()) return 0;

  if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
    Logger::WriteA(LogLevel::Debug, " init curl_global_init success!");
  }
  InstallEngineMsgDlgHook();

  auto* mainDlg = new MainDlg();
  mainDlg->Create(nullptr, kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  mainDlg->SetIcon(platform::kAppIconId);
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
