// Skin archive and icon from the linked resources.
#include "ui/SkinSetup.h"

#include <string>

#include "foundation/Logger.h"
#include "platform/Resource.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"

namespace ui {

bool InstallSkin() {
  // The caller is the user-interface thread from here on, also before its first window exists,
  // so a message box asked for by another thread is carried here rather than opened there.
  toolkit::Dispatcher::BindUiThread();
  auto zip = platform::FindResource(platform::kZipResourceType, platform::kSkinArchiveId);
  if (zip.empty()) {
    Logger::Write(LogLevel::Error, L"the skin archive resource (ZIPRES %d) is missing or empty",
                  platform::kSkinArchiveId);
    return false;
  }
  // The linked bytes live until exit, as the toolkit requires.
  if (!toolkit::CPaintManagerUI::SetResourceZip(zip.data(), zip.size())) {
    Logger::Write(LogLevel::Error, L"the skin archive resource is no readable zip (%d bytes)",
                  static_cast<int64_t>(zip.size()));
    return false;
  }
  auto icon = platform::FindResource(platform::kIconResourceType, platform::kAppIconId);
  if (!icon.empty()) {
    toolkit::CPaintManagerUI::RegisterIcon(kAppIconId, std::string(icon.begin(), icon.end()));
  }
  return true;
}

}  // namespace ui
