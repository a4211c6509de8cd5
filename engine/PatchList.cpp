// Patch list reading and collection.
#include "engine/PatchList.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>

#include "engine/Json.h"
#include "engine/PacketList.h"
#include "foundation/ByteCount.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

const char* LanguageMember() {
  switch (ConfigStore::Instance().GetLanguage()) {
    case 2052: return "zh_cn";
    case 1028: return "zh_tw";
    case 1033: return "en_us";
    default: return nullptr;
  }
}

// The chosen language's text of `multi`, else the plain member.
std::string LocalText(const rapidjson::Value& patch, const char* multi, const char* plain) {
  std::string text;
  const char* language = LanguageMember();
  if (const rapidjson::Value* texts = json::ObjectMember(patch, multi); texts && language)
    text = json::StringMember(*texts, language).value_or("");
  if (text.empty()) text = json::StringMember(patch, plain).value_or("");
  return text;
}

std::optional<int64_t> Int64Member(const rapidjson::Value& v, const char* name) {
  const rapidjson::Value* m = json::Member(v, name);
  if (m == nullptr || !m->IsInt64()) return std::nullopt;
  return m->GetInt64();
}

bool PassesTypeFilter(const rapidjson::Value& patch, const std::string& name) {
  const rapidjson::Value* type = json::Member(patch, "OrvType");
  if (type == nullptr || !type->IsInt()) {
    Logger::WriteA(LogLevel::Error, "patch:%s no has OrvType node,or is not int,will download", name);
    return true;
  }
  const ConfigStore& store = ConfigStore::Instance();
  if (!store.MatchLeakType(std::to_wstring(type->GetInt()))) return false;
  const rapidjson::Value* systems = json::ArrayMember(patch, "patch_type_subclass_list");
  if (type->GetInt() != 0 || systems == nullptr) return true;
  for (const rapidjson::Value& os : systems->GetArray()) {
    if (os.IsInt64() && !store.IsLeakOSNotSelected(std::to_wstring(os.GetInt64()))) return true;
  }
  return false;
}

bool PassesLevelFilter(const rapidjson::Value& patch, const std::string& name) {
  const rapidjson::Value* level = json::Member(patch, "OrvLevel");
  if (level == nullptr || !level->IsInt()) {
    Logger::WriteA(LogLevel::Error, "patch:%s no has OrvLevel node,or is not int,will download", name);
    return true;
  }
  return ConfigStore::Instance().MatchLeakLevel(std::to_wstring(level->GetInt()));
}

// The local release date, or empty; false when the date filter drops the patch.
bool PassesDateFilter(const rapidjson::Value& patch, const std::string& name, std::wstring& date) {
  const std::optional<int64_t> seconds = Int64Member(patch, "publish_date");
  if (!seconds) {
    Logger::WriteA(LogLevel::Error, "patch:%s no has publish_date node,or is not int64,will download", name);
    return true;
  }
  // A date the calendar of the filter cannot hold (years 1 to 9999) makes the entry invalid.
  const std::time_t t = static_cast<std::time_t>(*seconds);
  std::tm local{};
  const int64_t year = localtime_r(&t, &local) != nullptr ? int64_t{local.tm_year} + 1900 : 0;
  if (year < 1 || year > 9999) {
    Logger::WriteA(LogLevel::Error, "patch:%s publish_date %lld is not a date,the patch is left out", name, *seconds);
    return false;
  }
  date = FormatW(L"%4d-%02d-%02d", year, local.tm_mon + 1, local.tm_mday);
  return ConfigStore::Instance().MatchLeakDate(date);
}

bool FileExists(const std::wstring& path) {
  struct stat st {};
  return ::stat(platform::WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void ReadDigests(const rapidjson::Value& digests, const std::string& kbid, const std::wstring& key,
                 std::vector<DownloadRecord>& records, bool onlyPresentFiles) {
  for (const rapidjson::Value& digest : digests.GetArray()) {
    const std::string entry = json::AsString(digest).value_or("");
    const std::string lowered = Lowered(entry);
    DownloadRecord r;
    const int64_t size = GetDigestSize(lowered);
    r.fileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (!IsRealFileSize(r.fileSize)) {
      Logger::WriteA(LogLevel::Error, "patch %s: digest entry has a size that cannot be real; left out", kbid);
      continue;
    }
    r.md5 = GetDigestMd5(lowered);
    r.fileHash = GetDigestHash(lowered);
    r.url = PickDigestUrl(entry, lowered);
    r.fileName = GetFileNameFromUrl(r.url);
    r.kbid = kbid;
    // A name that cannot be a file of the folder is left out (logged by the check).
    const std::optional<std::wstring> local = JoinUnderRoot(GetUpdateFilePath(L""), key + L"/" + platform::Utf8ToWide(r.fileName));
    if (!local) continue;
    r.localPath = *local;
    if (onlyPresentFiles && !FileExists(r.localPath)) continue;
    records.push_back(std::move(r));
  }
}

// One patch object: its dialog entry and its records, unless a filter drops it.
void ReadPatch(const rapidjson::Value& patch, PatchKbidMap& kbids, PatchMap& map, const std::wstring& key,
               std::vector<DownloadRecord>& records, bool onlyPresentFiles) {
  PatchEntry entry;
  const std::string name = LocalText(patch, "name_multi_language", "name");
  entry.name = platform::Utf8ToWide(name);
  if (const std::optional<int64_t> status = Int64Member(patch, "cloud_patch_status"); status && *status != 0) return;
  if (!PassesTypeFilter(patch, name) || !PassesLevelFilter(patch, name)) return;
  if (!PassesDateFilter(patch, name, entry.publishDate)) return;
  if (auto kbid = json::StringMember(patch, "kbid")) {
    entry.kbid = *kbid;
    kbids[*kbid] = true;
  }
  entry.description = platform::Utf8ToWide(LocalText(patch, "desc_multi_language", "description"));
  const rapidjson::Value* digests = json::ArrayMember(patch, "digest_list");
  if (digests == nullptr) return;
  ReadDigests(*digests, entry.kbid, key, records, onlyPresentFiles);
  map.emplace(entry.kbid, entry);
}

bool ReadJsonFile(const std::wstring& path, rapidjson::Document& doc) {
  const std::string target = platform::WideToUtf8(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    Logger::Write(LogLevel::Error, L"file [%s] is not exists, Analyze failed", path);
    return false;
  }
  std::ifstream in(target, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || !json::Parse(text.str(), doc)) {
    Logger::Write(LogLevel::Error, L"file[%s] parse error", path);
    return false;
  }
  return true;
}

}  // namespace

bool ParsePatchList(PatchKbidMap& patchKbids, PatchMap& patchMap, const wchar_t* path, const std::wstring* itemKey,
                    std::vector<DownloadRecord>& records, bool onlyPresentFiles) {
  if (path == nullptr) return false;
  rapidjson::Document doc;
  if (!ReadJsonFile(path, doc)) return false;
  const rapidjson::Value* list = json::ArrayMember(doc, "patch_list");
  if (list == nullptr) return true;
  const std::wstring key = itemKey != nullptr ? *itemKey : std::wstring(kPatchItemKey);
  for (const rapidjson::Value& patch : list->GetArray()) {
    try {
      ReadPatch(patch, patchKbids, patchMap, key, records, onlyPresentFiles);
    } catch (const std::exception& e) {
      Logger::Write(LogLevel::Error, L"解析文件:%s异常,exception:[%s]", std::wstring(path), platform::Utf8ToWide(e.what()));
    }
  }
  return true;
}

bool CollectPatchLists(PatchKbidMap& patchKbids, PatchListVector& patchList, PatchMap& patchMap,
                       const wchar_t* patchFolder, DataItem* patchItem, bool onlyPresentFiles, ICtrlCallBack* cancel) {
  if (patchItem == nullptr) return false;
  auto setState = [patchItem] {
    patchItem->state = patchItem->files.empty() ? DataItemState::NotNeeded : DataItemState::Pending;
  };
  if (patchFolder == nullptr) {
    setState();
    return true;
  }
  std::vector<std::wstring> files;
  ListFilesRecursive(patchFolder, files);
  std::vector<DownloadRecord> records;
  for (const std::wstring& file : files) {
    if (cancel != nullptr && cancel->IsCancel()) break;
    if (file.size() >= 5 && file.compare(file.size() - 5, 5, L".json") == 0)
      ParsePatchList(patchKbids, patchMap, file.c_str(), &patchItem->key, records, onlyPresentFiles);
  }
  if (cancel != nullptr && cancel->IsCancel()) return false;
  for (DownloadRecord& r : records) {
    patchItem->totalBytes = AddBytes(patchItem->totalBytes, r.fileSize);
    patchItem->files.push_back(std::move(r));
  }
  for (auto& [kbid, entry] : patchMap) patchList.emplace_back(kbid, entry);
  // Newest first; entries without a date ("" sorts lowest) last.
  std::stable_sort(patchList.begin(), patchList.end(),
                   [](const auto& a, const auto& b) { return a.second.publishDate > b.second.publishDate; });
  patchMap.clear();
  setState();
  return true;
}
