// Task 4: builds the Update dialog's work list from what was carried into the data folder: one
// item per stored packet description, the experience item when the center collects experience
// data, and the patch item from the unpacked patch lists. Talks to no server and changes neither
// the settings file nor the data folder. Task thread.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/PacketList.h"
#include "engine/PatchList.h"
#include "engine/TaskFrame.h"
#include "foundation/ByteCount.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

constexpr const wchar_t* kConsoleDataType = L"norwen_console";

// The data type of a packet description file name ("<type>.json", case-sensitive), or nothing for
// any other file and for the descriptions that are not products.
std::optional<std::wstring> DataTypeOf(const std::wstring& fileName) {
  static const std::wstring kExtension = L".json";
  if (fileName.size() <= kExtension.size() ||
      fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    return std::nullopt;
  std::wstring type = fileName.substr(0, fileName.size() - kExtension.size());
  if (type == kPatchItemKey || type == asset::kExperienceFolder) return std::nullopt;
  return type;
}

// Reads one packet description into `item` and sets its state; true when the reading succeeded.
bool ReadProductItem(DataItem& item, const std::wstring& assetName, const std::wstring& path) {
  // The type names a settings key and a folder of the data folder: a name that cannot be one
  // fails its item instead of reaching either.
  if (!asset::IsSafeName(item.key)) {
    Logger::Write(LogLevel::Error, L"packet description %s: data type is not a usable name", path);
    return false;
  }
  const std::wstring stored = ConfigStore::Instance().GetVersionValue(assetName, item.key);
  if (!ParsePacketList(path.c_str(), &item, true, nullptr)) return false;
  if (item.files.empty()) {
    item.state = DataItemState::NotNeeded;
    if (!stored.empty()) item.version = stored;
  } else {
    item.state = item.key == kConsoleDataType ? DataItemState::ManualUpdate : DataItemState::Pending;
  }
  return true;
}

// The packet description files directly in the asset folder, sorted by name; symbolic links are
// never followed (a link is not a description). Nothing when the folder cannot be read.
std::optional<std::vector<std::string>> DescriptionFiles(const std::wstring& assetFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::path(platform::WideToUtf8(assetFolder)), ec);
  if (ec) {
    Logger::WriteA(LogLevel::Trace, "asset folder %s not readable: %s", platform::WideToUtf8(assetFolder), ec.message());
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!fs::is_regular_file(it->symlink_status(typeError))) continue;
    std::string name = it->path().filename().string();
    if (DataTypeOf(platform::Utf8ToWide(name))) names.push_back(std::move(name));
  }
  if (ec) Logger::WriteA(LogLevel::Error, "asset folder %s: listing stopped: %s", platform::WideToUtf8(assetFolder), ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// Appends one item per packet description directly in the asset folder, reporting each; true
// when at least one was read. Stops before the next entry once cancelled.
bool AddProductItems(CLogic& engine, const std::wstring& assetName, const std::wstring& assetFolder) {
  const std::optional<std::vector<std::string>> names = DescriptionFiles(assetFolder);
  if (!names) return false;
  bool anyRead = false;
  for (const std::string& name : *names) {
    if (engine.IsCancel()) break;
    const std::wstring fileName = platform::Utf8ToWide(name);
    DataItem item;
    item.name = *DataTypeOf(fileName);
    item.key = item.name;
    item.version = L"-";
    item.state = DataItemState::Unchecked;
    item.selected = true;
    anyRead = ReadProductItem(item, assetName, assetFolder + L"/" + fileName) || anyRead;
    engine.items.push_back(std::move(item));
    engine.SendEvent(LogicEvent::PrepareItemResult, engine.items.size() - 1);
  }
  return anyRead;
}

void AddPreparedExperienceItem(CLogic& engine, const std::wstring& assetName) {
  if (ConfigStore::Instance().ReadValue(assetName, kExperienceItemName).empty()) return;
  DataItem item;
  item.name = kExperienceItemName;
  item.key = kExperienceItemName;
  item.version = L"-";
  const bool marksToReturn = !ConfigStore::Instance().GetUploadPartition(assetName).empty();
  item.state = marksToReturn ? DataItemState::Pending : DataItemState::NotNeeded;
  engine.items.push_back(std::move(item));
  engine.SendEvent(LogicEvent::PrepareExperienceItem, engine.items.size() - 1);
}

// The same patch may be named by several lists: each file name stays once, and the total counts
// it once.
void KeepEachPatchFileOnce(DataItem& item) {
  std::stable_sort(item.files.begin(), item.files.end(),
                   [](const DownloadRecord& a, const DownloadRecord& b) { return a.fileName > b.fileName; });
  auto last = std::unique(item.files.begin(), item.files.end(),
                          [](const DownloadRecord& a, const DownloadRecord& b) { return a.fileName == b.fileName; });
  item.files.erase(last, item.files.end());
  item.totalBytes = 0;
  for (const DownloadRecord& file : item.files) item.totalBytes = AddBytes(item.totalBytes, file.fileSize);
}

}  // namespace

void CLogic::PrepareUpdateData() {
  TaskFrame frame(*this, TaskType::PrepareUpdateData);
  // Without a usable asset there is no asset folder to read: no products, no experience item,
  // and a patch item without lists.
  const std::optional<std::wstring> assetName = asset::AssetName();
  std::optional<std::wstring> patchFolder;
  bool ok = false;
  if (assetName) {
    const std::wstring assetFolder = GetUpdateFilePath(*assetName);
    patchFolder = PatchFolderOf(assetFolder);
    ok = AddProductItems(*this, *assetName, assetFolder);
    AddPreparedExperienceItem(*this, *assetName);
  }
  DataItem patch;
  patch.name = kPatchItemName;
  patch.key = kPatchItemKey;
  patch.version = L"-";
  patch.state = DataItemState::Unchecked;
  items.push_back(std::move(patch));
  const size_t patchIndex = items.size() - 1;
  SendEvent(LogicEvent::PrepareItemAdded, patchIndex);
  DataItem& item = items[patchIndex];
  const bool patchOk = CollectPatchLists(patchKbids, patchList, patchMap, patchFolder ? patchFolder->c_str() : nullptr,
                                         &item, true, this);
  KeepEachPatchFileOnce(item);
  SendEvent(LogicEvent::PrepareItemResult, patchIndex);
  SendEvent(LogicEvent::PrepareFinished, ok || patchOk ? 1 : 0);
}
