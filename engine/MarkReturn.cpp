// Return of consumption marks to the management center's mark endpoint.
#include "engine/MarkReturn.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/AssetSettings.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "engine/ExperienceFiles.h"
#include "engine/ExperienceMarks.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace engine {
namespace {

// Posts one mark per partition in ascending order; false at the first one not accepted.
bool PostMarks(const PartitionMap& uploadMarks) {
  const std::string url = center::ConsumeMarkUrl(asset::CenterAddress());
  const std::string topic = asset::Topic();
  const std::string group = asset::ConsumerGroup();
  for (const auto& [partition, offset] : uploadMarks) {
    std::string reply;
    if (!center::Post(url, &reply, false, center::ConsumeMarkBody(topic, group, partition, offset))) {
      Logger::Write(LogLevel::Error, L"Updata server mark failed.");
      return false;
    }
  }
  return true;
}

// The data is finished with only when both lists hold the same partitions at the same offsets:
// every uploaded partition was stored by the pull up to that offset, and every partition the
// pull stored was posted up to its download mark. A stored partition without an upload mark
// still holds entries that were never posted, so its files must stay.
bool AllDelivered(const PartitionMap& uploadMarks, const PartitionMap& downloadMarks) {
  return uploadMarks == downloadMarks;
}

// Deletes the listed data files that still exist; one that cannot be deleted stays (logged).
void DeleteExperienceFiles(const std::wstring& assetName) {
  const std::vector<std::wstring> files = ListExperienceFiles(asset::ExperienceFolder(assetName));
  for (const std::wstring& file : files) {
    const std::filesystem::path path(platform::WideToUtf8(file));
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    if (!std::filesystem::remove(path, ec) && ec)
      Logger::WriteA(LogLevel::Error, "delete file[%s] failed: %s", path.string(), ec.message());
  }
}

}  // namespace

bool ReturnMarksToConsole() {
  Logger::Write(LogLevel::Trace, L"开始将标记传回控制台");
  const std::optional<std::wstring> assetName = asset::AssetName();
  if (!assetName) return false;  // no safe section or folder name (already logged)
  if (asset::MarkPartitions(true, *assetName).find_first_not_of(L" \t") == std::wstring::npos) return false;

  PartitionMap uploadMarks;
  ReadExperienceMarks(uploadMarks, true, *assetName);
  // Lists that hold no readable pair must not pass the delivery test by being empty: that
  // would clear the marks and delete the data without a single mark returned.
  if (uploadMarks.empty()) {
    Logger::Write(LogLevel::Error, L"upload marks of [%s] hold no partition, nothing returned", *assetName);
    return false;
  }
  if (!PostMarks(uploadMarks)) return false;

  PartitionMap downloadMarks;
  ReadExperienceMarks(downloadMarks, false, *assetName);
  if (!AllDelivered(uploadMarks, downloadMarks)) {
    Logger::Write(LogLevel::Error,
                  L"All experience improved data partition  have not uploaded, so do not delete jsonfiles and local mark");
    return true;
  }
  Logger::Write(LogLevel::Trace,
                L"All experience improved data partition  have uploaded, so delete jsonfiles and local mark");
  ClearExperienceMarks(true, *assetName);
  ClearExperienceMarks(false, *assetName);
  DeleteExperienceFiles(*assetName);
  return true;
}

}  // namespace engine
