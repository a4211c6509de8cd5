// Experience-data files: names, creation, format check, sizes, appending.
#include "engine/ExperienceFiles.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/ExperienceFileScan.h"
#include "engine/Json.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"

namespace {

constexpr std::wstring_view kPrefix = L"experience_improved_data-";
constexpr std::wstring_view kSuffix = L".json";
constexpr int kMaxNameTries = 100000;  // bound on the search for a free file number

std::wstring BaseName(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Creates the file only when it does not exist; 1 created, 0 exists, -1 other failure.
int CreateExclusive(const std::wstring& path) {
  const std::string native = platform::WideToUtf8(path);
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  const bool ok = platform::WriteAll(fd, kEmptyExperienceDocument);
  ::close(fd);
  if (!ok) ::unlink(native.c_str());
  return ok ? 1 : -1;
}

}  // namespace

std::wstring ExperienceFileName(uint64_t number) {
  return std::wstring(kPrefix) + std::to_wstring(number) + std::wstring(kSuffix);
}

int64_t ExperienceFileNumber(std::wstring_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return -1;
  }
  const std::wstring_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 18 || (digits.size() > 1 && digits[0] == L'0')) return -1;
  int64_t n = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return -1;
    n = n * 10 + (c - L'0');
  }
  return n;
}

void SortExperienceFiles(std::vector<std::wstring>& paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) {
    const int64_t na = ExperienceFileNumber(BaseName(a));
    const int64_t nb = ExperienceFileNumber(BaseName(b));
    if ((na < 0) != (nb < 0)) return na >= 0;  // data files first
    if (na >= 0 && na != nb) return na < nb;
    return a < b;
  });
}

std::vector<std::wstring> ListExperienceFiles(const std::wstring& folder) {
  platform::RemoveStaleTemporaries(folder);
  std::vector<std::wstring> files;
  ListFilesRecursive(folder, files);
  std::erase_if(files, [](const std::wstring& path) { return platform::IsAtomicTemporaryName(BaseName(path)); });
  SortExperienceFiles(files);
  return files;
}

void CreateExperienceDataFile(std::vector<std::wstring>& files, const std::wstring& folder) {
  for (int i = 0; i < kMaxNameTries; ++i) {
    const std::wstring path = folder + ExperienceFileName(files.size() + static_cast<uint64_t>(i));
    const int result = CreateExclusive(path);
    if (result == 1) {
      files.push_back(path);
      return;
    }
    if (result < 0) {
      Logger::Write(LogLevel::Error, L"cannot create experience data file [%s]: %s", path,
                    platform::Utf8ToWide(std::strerror(errno)));
      return;
    }
  }
}

bool IsValidExperienceFile(const std::wstring& path) { return ScanExperienceFile(path).valid; }

bool CheckExperienceFiles(const std::vector<std::wstring>& paths) {
  bool allRead = true;
  for (const auto& path : paths) {
    const ExperienceFileShape shape = ScanExperienceFile(path);
    if (shape.readError == ENOENT) continue;  // gone since the listing: nothing to keep or delete
    if (shape.readError != 0) {
      LogUnreadableExperienceFile(path, shape.readError);
      allRead = false;
      continue;
    }
    if (shape.valid) continue;
    Logger::Write(LogLevel::Trace, L"[%s]  format exists error , delete it", path);
    ::unlink(platform::WideToUtf8(path).c_str());
  }
  return allRead;
}

void LogUnreadableExperienceFile(const std::wstring& path, int error) {
  Logger::Write(LogLevel::Error, L"experience data file [%s] cannot be read: %s; it is kept", path,
                platform::Utf8ToWide(std::strerror(error)));
}

int64_t ExperienceFileSize(const std::wstring& path) { return static_cast<int64_t>(GetLocalFileSize(path)); }

int64_t ExperienceFilesSize(const std::vector<std::wstring>& paths) {
  int64_t sum = 0;
  for (const auto& p : paths) sum += ExperienceFileSize(p);
  return sum;
}

void AppendExperienceEntryJson(const ExperienceEntry& e, std::string& out) {
  // The calling thread's buffer keeps its room from entry to entry.
  thread_local rapidjson::StringBuffer buffer;
  buffer.Clear();
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("partition");
  w.Int(e.partition);
  w.Key("offset");
  w.Int(e.offset);
  w.Key("msgPack");
  w.String(e.message.data(), static_cast<rapidjson::SizeType>(e.message.size()));
  w.EndObject();
  out.append(buffer.GetString(), buffer.GetSize());
}

std::string ExperienceEntryJson(const ExperienceEntry& e) {
  std::string text;
  AppendExperienceEntryJson(e, text);
  return text;
}

namespace {

// Copies the first `count` bytes of the file at `source` into `fd`; false on error.
bool CopyPrefixTo(int fd, const std::wstring& source, uint64_t count) {
  const int in = ::open(platform::WideToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  off_t offset = 0;
  bool ok = true;
  while (ok && static_cast<uint64_t>(offset) < count) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count - static_cast<uint64_t>(offset), 1u << 30));
    const ssize_t n = ::sendfile(fd, in, &offset, chunk);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
  }
  ::close(in);
  return ok;
}

// Fast path: copy everything before the final "]}", then a comma when the array already holds
// entries, the new entries and "]}". Returns the bytes written after the copied prefix, or -1.
int64_t SpliceEntries(const std::wstring& path, const ExperienceFileShape& shape, std::string_view joined) {
  const std::string_view separator = shape.entries == 0 ? "" : ",";
  const bool ok = platform::WriteFileAtomicWith(path, [&](int fd) {
    return CopyPrefixTo(fd, path, shape.size - 2) && platform::WriteAll(fd, separator) &&
           platform::WriteAll(fd, joined) && platform::WriteAll(fd, "]}");
  });
  return ok ? static_cast<int64_t>(separator.size() + joined.size() + 2) : -1;
}

// Any other valid layout: read the document, append, write it back compactly.
bool RewriteWithEntries(const std::wstring& path, std::string_view joined) {
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document doc;
  if (!json::Parse(text.str(), doc)) return false;
  auto it = doc.FindMember("experience_improved_data");
  if (!doc.IsObject() || it == doc.MemberEnd() || !it->value.IsArray()) return false;
  std::string list;
  list.reserve(joined.size() + 2);
  list.append(1, '[').append(joined).append(1, ']');
  rapidjson::Document added;
  if (!json::Parse(list, added) || !added.IsArray()) return false;
  auto& alloc = doc.GetAllocator();
  for (const auto& entry : added.GetArray()) it->value.PushBack(rapidjson::Value(entry, alloc), alloc);
  const std::string out = json::Write(doc);
  return platform::WriteFileAtomic(path, out);
}

}  // namespace

bool AppendExperienceEntries(const std::wstring& path, const std::vector<ExperienceEntry>& entries) {
  ExperienceFileShape shape = ScanExperienceFile(path);
  return AppendExperienceEntries(path, entries, shape);
}

bool AppendExperienceEntries(const std::wstring& path, const std::vector<ExperienceEntry>& entries,
                             ExperienceFileShape& shape) {
  std::string joined;
  for (const auto& e : entries) {
    if (!joined.empty()) joined += ',';
    AppendExperienceEntryJson(e, joined);
  }
  return AppendExperienceJoined(path, joined, entries.size(), shape);
}

bool AppendExperienceJoined(const std::wstring& path, std::string_view joined, size_t count,
                            ExperienceFileShape& shape) {
  if (!shape.valid) {
    Logger::Write(LogLevel::Error, L"experience data file [%s] is not valid; entries not stored", path);
    return false;
  }
  if (count == 0) return true;
  if (!shape.spliceable) {
    if (!RewriteWithEntries(path, joined)) return false;
    shape = ScanExperienceFile(path);
    return true;
  }
  const int64_t written = SpliceEntries(path, shape, joined);
  if (written < 0) return false;
  shape.size = shape.size - 2 + static_cast<uint64_t>(written);
  shape.entries += count;
  return true;
}
