// Packet description reading.
#include "engine/PacketList.h"

#include <sys/stat.h>

#include <charconv>
#include <exception>
#include <fstream>
#include <sstream>

#include "engine/Json.h"
#include "foundation/ByteCount.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

std::string GetFileNameFromUrl(const std::string& text) {
  size_t pos = text.rfind('/');
  if (pos == std::string::npos) pos = text.rfind('\\');
  return pos == std::string::npos ? text : text.substr(pos + 1);
}

std::string GetUrlParentPart(const std::string& text, const std::string& fileName) {
  const size_t n = fileName.size();
  if (text.size() <= n + 2) return std::string();
  const size_t p = text.size() - n - 2;
  size_t sep = text.rfind('/', p);
  if (sep == std::string::npos) sep = text.rfind('\\', p);
  if (sep == std::string::npos) return std::string();
  return text.substr(sep + 1, p - sep);
}

namespace {

// Leading decimal digits (an optional sign first) as a size: none or a negative value give 0
// (unknown, asked for later); digits beyond what a signed 64-bit number holds give the largest
// value, which IsRealFileSize refuses.
uint64_t ParseSize(const std::string& text) {
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range && !text.empty() && text[0] != '-') return UINT64_MAX;
  if (result.ec != std::errc() || value < 0) return 0;
  return static_cast<uint64_t>(value);
}

// False (logged) when the server's size cannot be a real file's.
bool CheckServerSize(const std::wstring& path, const DownloadRecord& r) {
  if (IsRealFileSize(r.fileSize)) return true;
  Logger::Write(LogLevel::Error, L"file [%s]: url [%s] has a size that cannot be real; the description is refused",
                path, platform::Utf8ToWide(r.url));
  return false;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  out = text.str();
  return true;
}

bool LocalFileSize(const std::wstring& path, uint64_t& size) {
  struct stat st {};
  if (path.empty() || ::stat(platform::WideToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  return size != 0;
}

// key/urlDir/fileName below the data folder, each name checked; nothing (logged) when refused.
std::optional<std::wstring> LocalPathFor(const std::wstring& key, const DownloadRecord& r) {
  std::wstring relative = key + L"/";
  if (!r.urlDir.empty()) relative += platform::Utf8ToWide(r.urlDir) + L"/";
  relative += platform::Utf8ToWide(r.fileName);
  return JoinUnderRoot(GetUpdateFilePath(L""), relative);
}

DownloadRecord RecordFrom(const rapidjson::Value& element) {
  DownloadRecord r;
  r.fileSize = ParseSize(json::StringMember(element, "file_size").value_or(""));
  r.md5 = json::StringMember(element, "file_hash").value_or("");
  r.url = json::StringMember(element, "material_url").value_or("");
  r.fileId = json::StringMember(element, "file_id").value_or("");
  r.fileName = GetFileNameFromUrl(r.url);
  r.urlDir = GetUrlParentPart(r.url, r.fileName);
  return r;
}

bool ReadFiles(const std::wstring& path, const rapidjson::Value& list, DataItem* item, bool sizesFromLocalFiles,
               ICtrlCallBack* cancel) {
  for (const rapidjson::Value& element : list.GetArray()) {
    if (cancel != nullptr && cancel->IsCancel()) return false;
    DownloadRecord r = RecordFrom(element);
    const std::optional<std::wstring> local = LocalPathFor(item->key, r);
    if (!local) {
      Logger::Write(LogLevel::Error, L"file [%s] names a package file that cannot be stored: url [%s]", path,
                    platform::Utf8ToWide(r.url));
      return false;
    }
    r.localPath = *local;
    if (!CheckServerSize(path, r)) return false;
    if (r.fileSize == 0) {
      if (sizesFromLocalFiles) {
        if (!LocalFileSize(r.localPath, r.fileSize)) return false;
      } else {
        int64_t size = 0;
        HttpClient::Instance().GetRemoteFileSize(r.url.c_str(), &size);
        r.fileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        if (!CheckServerSize(path, r)) return false;
      }
    }
    item->totalBytes = AddBytes(item->totalBytes, r.fileSize);
    item->files.push_back(std::move(r));
  }
  return true;
}

bool ParseDocument(const std::wstring& path, DataItem* item, bool sizesFromLocalFiles, ICtrlCallBack* cancel) {
  const std::string target = platform::WideToUtf8(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    Logger::Write(LogLevel::Error, L"file [%s] is not exists, Analyze failed", path);
    return false;
  }
  std::string text;
  rapidjson::Document doc;
  if (!ReadWholeFile(target, text) || !json::Parse(text, doc)) {
    Logger::Write(LogLevel::Error, L"file[%s] parse error", path);
    return false;
  }
  const rapidjson::Value* data = json::ObjectMember(doc, "packet_data");
  if (data == nullptr) {
    Logger::Write(LogLevel::Error, L"file [%s] parse error, not packet_data node", path);
    return false;
  }
  if (const rapidjson::Value* diff = json::ObjectMember(*data, "full_packet_diff")) {
    if (auto version = json::StringMember(*diff, "target_version")) item->version = platform::Utf8ToWide(*version);
  }
  const rapidjson::Value* list = json::ArrayMember(*data, "download_info");
  if (list == nullptr) return true;
  Logger::Write(LogLevel::Trace, L"开始解析文件：%s", path);
  if (!ReadFiles(path, *list, item, sizesFromLocalFiles, cancel)) return false;
  Logger::Write(LogLevel::Trace, L"完成解析文件：%s", path);
  return true;
}

}  // namespace

bool ParsePacketList(const wchar_t* path, DataItem* item, bool sizesFromLocalFiles, ICtrlCallBack* cancel) {
  if (path == nullptr || item == nullptr) return false;
  try {
    return ParseDocument(path, item, sizesFromLocalFiles, cancel);
  } catch (const std::exception& e) {
    Logger::Write(LogLevel::Error, L"解析文件异常,exception:[%s]", platform::Utf8ToWide(e.what()));
    return false;
  }
}
