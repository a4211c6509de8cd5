// Settings access of the center tasks, over the process's ConfigStore.
#include "engine/AssetSettings.h"

#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace asset {

std::string CenterAddress() { return platform::WideToUtf8(ConfigStore::Instance().GetCenterAddress()); }
std::wstring Oid() { return ConfigStore::Instance().oid; }
std::wstring Id() { return ConfigStore::Instance().id; }

bool IsSafeName(const std::wstring& name) {
  // A settings key or section must not carry the profile's own syntax either, nor the ";" that
  // separates the names of a section's key listing (one name would turn into several keys).
  return IsSafePathComponent(name) && name.find_first_of(L"=[];") == std::wstring::npos;
}

std::optional<std::wstring> AssetName() {
  const std::wstring oid = Oid();
  const std::wstring id = Id();
  if (oid.empty() || id.empty()) return std::nullopt;
  if (!IsSafeName(oid) || !IsSafeName(id)) {
    Logger::Write(LogLevel::Error, L"Oid or Id is not a usable name: Oid [%s] Id [%s]", oid, id);
    return std::nullopt;
  }
  return oid + L"_" + id;
}

int64_t MaxDataSizeMiB() { return ConfigStore::Instance().GetMaxDataSize(); }

std::string InterfaceVersionSetting() { return platform::WideToAnsi(ConfigStore::Instance().GetInterfaceVer()); }

void WritePlatformVersion(const std::string& version) {
  ConfigStore::Instance().SetPlatformVer(platform::AnsiToWide(version));
}

bool WriteAssetValue(const std::wstring& assetName, const std::wstring& key, const std::wstring& value) {
  return ConfigStore::Instance().WriteValue(assetName, key, value);
}

void RemoveExperienceEntry(const std::wstring& assetName) {
  ConfigStore::Instance().RemoveExperienceDataEntry(assetName);
}

std::string Topic() { return platform::WideToAnsi(ConfigStore::Instance().GetTopicName()); }
std::string ConsumerGroup() { return platform::WideToAnsi(ConfigStore::Instance().GetConsumerGroupName()); }

std::wstring MarkPartitions(bool upload, const std::wstring& assetName) {
  auto& store = ConfigStore::Instance();
  return upload ? store.GetUploadPartition(assetName) : store.GetDownloadPartition(assetName);
}

std::wstring MarkOffsets(bool upload, const std::wstring& assetName) {
  auto& store = ConfigStore::Instance();
  return upload ? store.GetUploadOffset(assetName) : store.GetDownloadOffset(assetName);
}

void SetMarks(bool upload, const std::wstring& partitions, const std::wstring& offsets,
              const std::wstring& assetName) {
  auto& store = ConfigStore::Instance();
  if (upload) {
    store.SetUploadMark(partitions, offsets, assetName);
  } else {
    store.SetDownloadMark(partitions, offsets, assetName);
  }
}

std::wstring ExperienceFolder(const std::wstring& assetName) {
  return GetUpdateFilePath(assetName) + L"/" + kExperienceFolder + L"/";
}

}  // namespace asset
