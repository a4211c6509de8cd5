// The download-target check: lexical position below the data folder, then the asset folders.
#include "engine/DownloadTarget.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/AssetSettings.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;

bool Refuse(const std::wstring& localPath, const wchar_t* why) {
  Logger::Write(LogLevel::Error, L"download refused: local path [%s] %s", localPath, std::wstring(why));
  return false;
}

// The first component of `path` below `root`, or nothing when it is not strictly below.
std::optional<fs::path> FirstComponentBelow(const fs::path& root, const fs::path& path) {
  const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
  if (relative.empty() || relative.native() == "." || *relative.begin() == "..") return std::nullopt;
  auto it = relative.begin();
  if (std::next(it) == relative.end()) return std::nullopt;  // a file right in the data folder
  return *it;
}

}  // namespace

bool IsFreeDownloadTarget(const std::wstring& localPath) {
  const fs::path root(platform::WideToUtf8(GetUpdateFilePath(L"")));
  const std::optional<fs::path> first = FirstComponentBelow(root, fs::path(platform::WideToUtf8(localPath)));
  if (!first) return Refuse(localPath, L"is not inside a folder below the data folder");
  const std::optional<std::wstring> asset = asset::AssetName();
  if (asset && platform::Utf8ToWide(first->string()) == *asset)
    return Refuse(localPath, L"lies in the asset's folder (descriptions, patch lists, experience data)");
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(root / *first / platform::WideToUtf8(asset::kExperienceFolder), ec)))
    return Refuse(localPath, L"lies in the folder of an asset (it holds experience data)");
  return true;
}
