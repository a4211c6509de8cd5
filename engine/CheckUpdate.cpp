// Task 2: builds the Download dialog's work list from the synchronized asset section. Each
// product gets its packet description exported and read, the patch library is fetched and
// unpacked when a patch type is synchronized, and the local experience data is measured.
// Task thread.
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/DownloadTarget.h"
#include "engine/ExperienceFiles.h"
#include "engine/PacketExport.h"
#include "engine/PacketList.h"
#include "engine/PatchList.h"
#include "engine/PlatformNotice.h"
#include "engine/TaskFrame.h"
#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/ZipReader.h"
#include "platform/Text.h"

namespace {

constexpr int64_t kExperienceMinBytes = 100;

std::string PlatformVersionSetting() {
  const ConfigStore& store = ConfigStore::Instance();
  std::wstring version = store.GetPlatformVer();
  if (version.empty()) version = store.GetTesselVer();
  return platform::WideToAnsi(version);
}

bool EndsWithZip(const std::wstring& path) {
  return path.size() > 4 && platform::EqualsNoCase(std::wstring_view(path).substr(path.size() - 4), L".zip");
}

// Appends one item per key and, when a key is a patch type, the patch item (else the patch
// folder goes); each addition is reported.
void AddCheckItems(CLogic& engine, const std::vector<std::wstring>& keys, const std::wstring& patchFolder) {
  bool anyPatch = false;
  auto add = [&engine](const std::wstring& name, const std::wstring& key) {
    DataItem item;
    item.name = name;
    item.key = key;
    item.version = L"-";
    engine.items.push_back(std::move(item));
    engine.SendEvent(LogicEvent::CheckItemAdded, engine.items.size() - 1);
  };
  for (const std::wstring& key : keys) {
    add(key, key);
    anyPatch = anyPatch || IsPatchName(key.c_str());
  }
  if (anyPatch) {
    add(kPatchItemName, kPatchItemKey);
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(platform::WideToUtf8(patchFolder), ec);
}

// A refused certificate of the upgrade platform fails every check alike: said once, in words.
void NoticeExportFailure() {
  if (HttpClient::LastFailure() == HttpFailure::Certificate) engine::NoticePlatformCertificateRefused();
}

}  // namespace

void CLogic::CheckUpdate() {
  TaskFrame frame(*this, TaskType::CheckUpdate);
  const std::optional<std::wstring> assetName = asset::AssetName();
  const std::wstring keyList = assetName ? ConfigStore::Instance().GetSectionKeys(*assetName) : std::wstring();
  if (!assetName || keyList.empty()) {
    SendEvent(LogicEvent::CheckNotSynced, 0);
    return;
  }
  bool ok = false;
  platformVersion = PlatformVersionSetting();
  std::vector<std::wstring> keys;
  SplitString(keyList, keys, L";");
  const std::wstring assetFolder = GetUpdateFilePath(*assetName);
  EnsureDirectory(assetFolder, false);
  const std::wstring patchFolder = PatchFolderOf(assetFolder);
  if (!IsCancel()) {
    AddCheckItems(*this, keys, patchFolder);
    // Without the platform's credentials every export is refused: the user is told why, once.
    for (const DataItem& item : items) {
      if (item.name != kExperienceItemName) {
        engine::NoticeMissingPlatformCredentials();
        break;
      }
    }
    for (size_t i = 0; i < items.size() && !IsCancel(); ++i) ok = CheckItem(i, *assetName, assetFolder) || ok;
  }
  SendEvent(LogicEvent::CheckFinished, ok ? 1 : 0);
}

bool CLogic::CheckProductItem(DataItem& item, const std::wstring& assetName, const std::wstring& assetFolder) {
  // The key becomes a file name: a key that cannot be one fails its item (logged by the check).
  const std::optional<std::wstring> description = JoinUnderRoot(assetFolder, item.key + L".json");
  if (!description) return false;
  const std::wstring base = ConfigStore::Instance().GetVersionValue(assetName, item.key);
  if (!ExportPacketData(item.key.c_str(), base.c_str(), description->c_str(), platformVersion)) {
    NoticeExportFailure();
    return false;
  }
  if (!ParsePacketList(description->c_str(), &item, false, this)) return false;
  // A packet with files shows the version it leads to; with nothing to download the product
  // stays at its installed base version.
  item.state = item.files.empty() ? DataItemState::NotNeeded : DataItemState::Pending;
  if (item.files.empty() && !base.empty()) item.version = base;
  return true;
}

// The lists already in the patch folder are collected even when the library could not be
// fetched; but when it could not and they offer nothing, the check failed: the row must not say
// that nothing is to be downloaded.
bool CLogic::CheckPatchItem(DataItem& item, const std::wstring& assetFolder, const std::wstring& patchFolder) {
  const bool libraryFetched = DownloadPatchLibrary(assetFolder, patchFolder);
  const bool collected = CollectPatchLists(patchKbids, patchList, patchMap, patchFolder.c_str(), &item, false, this);
  if (!libraryFetched && item.state == DataItemState::NotNeeded) item.state = DataItemState::Unchecked;
  return collected;
}

bool CLogic::CheckItem(size_t index, const std::wstring& assetName, const std::wstring& assetFolder) {
  DataItem& item = items[index];
  item.state = DataItemState::Unchecked;
  if (item.name == kExperienceItemName) {
    CheckExperienceItem(item, assetName);
    SendEvent(LogicEvent::UploadCheckResult, index);
    return false;
  }
  const bool ok = item.name == kPatchItemName ? CheckPatchItem(item, assetFolder, PatchFolderOf(assetFolder))
                                              : CheckProductItem(item, assetName, assetFolder);
  SendEvent(LogicEvent::CheckItemResult, index);
  return ok;
}

void CLogic::RecheckItem(size_t index) {
  DataItem& item = items[index];
  const std::optional<std::wstring> assetName = asset::AssetName();
  if (!assetName) return;  // no usable asset: the item stays unchecked
  const std::wstring assetFolder = GetUpdateFilePath(*assetName);
  EnsureDirectory(assetFolder, false);
  item.files.clear();
  item.totalBytes = 0;
  if (item.name == kPatchItemName) {
    patchList.clear();  // collected anew; the user's choices by KB id stay
    patchMap.clear();
  }
  CheckItem(index, *assetName, assetFolder);
}

void CLogic::CheckExperienceItem(DataItem& item, const std::wstring& assetName) {
  const std::vector<std::wstring> files = ListExperienceFiles(asset::ExperienceFolder(assetName));
  const int64_t sum = ExperienceFilesSize(files);
  if (files.empty() || sum <= kExperienceMinBytes) {
    item.state = DataItemState::NotNeeded;
    return;
  }
  item.totalBytes = sum;
  item.state = DataItemState::UploadPending;
}

bool CLogic::DownloadPatchLibrary(const std::wstring& assetFolder, const std::wstring& patchFolder) {
  const std::wstring description = assetFolder + L"/" + kPatchItemKey + L".json";
  DataItem library;
  library.key = kPatchItemKey;
  if (!ExportPacketData(L"norwen_win_patch", L"0.0.0.0", description.c_str(), platformVersion)) {
    NoticeExportFailure();
    return false;
  }
  if (!ParsePacketList(description.c_str(), &library, false, this)) return false;
  bool all = true;
  for (const DownloadRecord& file : library.files) {
    if (file.urlDir != "patchlibsrv" || !EndsWithZip(file.localPath)) continue;
    const bool fetched = IsFreeDownloadTarget(file.localPath) && EnsureDirectory(file.localPath, true) &&
                         HttpClient::Instance().DownloadFile(file.url.c_str(), file.localPath.c_str(), nullptr, nullptr) &&
                         UnzipPackage(file.localPath.c_str(), patchFolder.c_str(), this);
    all = all && fetched;
  }
  return all;
}
