// The profile (INI) stand-in: read the whole file, parse it into lines, answer or edit, and
// write it back atomically. Lines keep their raw bytes so untouched lines are written unchanged.
#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/Diag.h"
#include "platform/ParseInt.h"
#include "platform/Text.h"

namespace platform {
namespace {

std::mutex& ProfileMutex() {
  static std::mutex* m = new std::mutex();  // never destroyed: workers may still write at exit
  return *m;
}

std::wstring_view Trim(std::wstring_view s) {
  constexpr std::wstring_view kBlanks = L" \t\r\v\f";
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::wstring_view::npos) return {};
  const size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

struct RawFile {
  ProfileFileStatus status;
  std::string bytes;  // UTF-8, without byte-order mark
};

RawFile ReadRaw(const std::wstring& path) {
  RawFile r;
  if (path.empty()) return r;
  const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) r.status = {ProfileFileState::Unreadable, ErrnoText(errno)};
    return r;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.status = {ProfileFileState::Unreadable, L"not a regular file"};
  } else if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
    r.status = {ProfileFileState::Unreadable, L"larger than " + std::to_wstring(kMaxProfileBytes) + L" bytes"};
  } else {
    r.status.state = ProfileFileState::Ok;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof(buf));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.status = {ProfileFileState::Unreadable, ErrnoText(errno)};
        break;
      }
      if (n == 0) break;
      r.bytes.append(buf, static_cast<size_t>(n));
      if (r.bytes.size() > kMaxProfileBytes) {
        r.status = {ProfileFileState::Unreadable, L"larger than " + std::to_wstring(kMaxProfileBytes) + L" bytes"};
        break;
      }
    }
  }
  ::close(fd);
  if (r.status.state != ProfileFileState::Ok) {
    r.bytes.clear();
    return r;
  }
  if (r.bytes.size() >= 2 && r.bytes[0] == '\xFF' && r.bytes[1] == '\xFE') {
    r.bytes = WideToUtf8(Utf16LeToWide(std::string_view(r.bytes).substr(2)));
  } else if (r.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    r.bytes.erase(0, 3);
  }
  if (r.bytes.find('\0') != std::string::npos) {
    r.status = {ProfileFileState::Damaged, L"holds NUL bytes"};
  } else if (WideToUtf8(Utf8ToWide(r.bytes)) != r.bytes) {
    r.status = {ProfileFileState::Damaged, L"holds bytes that are not UTF-8"};
  }
  return r;
}

enum class Kind { Blank, Comment, Section, Entry, Junk };

struct Line {
  std::string raw;  // without '\n'; keeps a trailing '\r'
  Kind kind = Kind::Blank;
  std::wstring name;   // section or key name, trimmed
  std::wstring value;  // entry value, trimmed
  bool hasEquals = false;
};

struct Doc {
  std::vector<Line> lines;
  bool finalNewline = true;
  bool crlf = false;
};

Line ParseLine(std::string raw) {
  Line l;
  l.raw = std::move(raw);
  const std::wstring wide = Utf8ToWide(l.raw);
  const std::wstring_view t = Trim(wide);
  if (t.empty()) return l;
  if (t[0] == L';') {
    l.kind = Kind::Comment;
  } else if (t[0] == L'[') {
    const size_t close = t.rfind(L']');
    if (close == std::wstring_view::npos) {
      l.kind = Kind::Junk;
    } else {
      l.kind = Kind::Section;
      l.name = Trim(t.substr(1, close - 1));
    }
  } else {
    l.kind = Kind::Entry;
    const size_t eq = t.find(L'=');
    l.hasEquals = eq != std::wstring_view::npos;
    l.name = Trim(t.substr(0, eq));
    if (l.hasEquals) l.value = Trim(t.substr(eq + 1));
  }
  return l;
}

Doc Parse(const std::string& bytes) {
  Doc d;
  d.finalNewline = bytes.empty() || bytes.back() == '\n';
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    if (nl == std::string::npos) nl = bytes.size();
    d.lines.push_back(ParseLine(bytes.substr(start, nl - start)));
    start = nl + 1;
  }
  const size_t first = bytes.find('\n');
  d.crlf = first != std::string::npos && first > 0 && bytes[first - 1] == '\r';
  return d;
}

std::string Serialize(const Doc& d) {
  std::string out;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    out += d.lines[i].raw;
    if (i + 1 < d.lines.size() || d.finalNewline) out.push_back('\n');
  }
  return out;
}

// Calls f(index) for every line inside a section named `section` (headers excluded).
template <typename F>
void ForEachInSection(const Doc& d, std::wstring_view section, F f) {
  bool inside = false;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const Line& l = d.lines[i];
    if (l.kind == Kind::Section) {
      inside = EqualsNoCase(l.name, section);
      continue;
    }
    if (inside) f(i);
  }
}

long FindEntry(const Doc& d, std::wstring_view section, std::wstring_view key) {
  long found = -1;
  ForEachInSection(d, section, [&](size_t i) {
    const Line& l = d.lines[i];
    if (found < 0 && l.kind == Kind::Entry && EqualsNoCase(l.name, key)) found = static_cast<long>(i);
  });
  return found;
}

bool HasBreakingChar(std::wstring_view s) {
  return s.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

std::wstring Printable(std::wstring_view s) {
  std::wstring out(s.substr(0, 80));
  for (auto& c : out) {
    if (c < 0x20 || c == 0x7F) c = L'?';
  }
  return out;
}

// Why a write must be refused, or empty when it may go ahead.
std::wstring Refusal(std::wstring_view section, const std::optional<std::wstring_view>& key,
                     const std::optional<std::wstring_view>& value) {
  if (section.empty()) return L"empty section name";
  if (HasBreakingChar(section) || section.find(L']') != std::wstring_view::npos)
    return L"the section name holds CR, LF, NUL or \"]\"";
  if (key) {
    if (key->empty()) return L"empty key name";
    if (HasBreakingChar(*key) || key->find(L'=') != std::wstring_view::npos)
      return L"the key name holds CR, LF, NUL or \"=\"";
    if ((*key)[0] == L'[' || (*key)[0] == L';') return L"the key name starts with \"[\" or \";\"";
  }
  if (key && value && HasBreakingChar(*value)) return L"the value holds CR, LF or NUL";
  return {};
}

std::string NewLine(const Doc& d, std::wstring_view text) {
  return WideToUtf8(text) + (d.crlf ? "\r" : "");
}

void Insert(Doc& d, size_t at, std::wstring_view text) {
  if (at >= d.lines.size()) d.finalNewline = true;
  d.lines.insert(d.lines.begin() + static_cast<long>(at), ParseLine(NewLine(d, text)));
}

void SetValue(Doc& d, std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  const long at = FindEntry(d, section, key);
  if (at >= 0) {
    Line& l = d.lines[static_cast<size_t>(at)];
    const bool cr = !l.raw.empty() && l.raw.back() == '\r';
    l = ParseLine(WideToUtf8(l.name + L"=" + std::wstring(value)) + (cr ? "\r" : ""));
    return;
  }
  // After the last non-blank line of the first section of that name.
  long header = -1, last = -1;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const Line& l = d.lines[i];
    if (l.kind == Kind::Section) {
      if (header >= 0) break;
      if (EqualsNoCase(l.name, section)) last = header = static_cast<long>(i);
    } else if (header >= 0 && l.kind != Kind::Blank) {
      last = static_cast<long>(i);
    }
  }
  const std::wstring entry = std::wstring(key) + L"=" + std::wstring(value);
  if (header >= 0) {
    Insert(d, static_cast<size_t>(last + 1), entry);
    return;
  }
  Insert(d, d.lines.size(), L"[" + std::wstring(section) + L"]");
  Insert(d, d.lines.size(), entry);
}

void DeleteKey(Doc& d, std::wstring_view section, std::wstring_view key) {
  std::vector<bool> drop(d.lines.size(), false);
  ForEachInSection(d, section, [&](size_t i) {
    if (d.lines[i].kind == Kind::Entry && EqualsNoCase(d.lines[i].name, key)) drop[i] = true;
  });
  std::vector<Line> kept;
  for (size_t i = 0; i < d.lines.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(d.lines[i]));
  d.lines = std::move(kept);
}

void DeleteSection(Doc& d, std::wstring_view section) {
  std::vector<Line> kept;
  bool inside = false;
  for (auto& l : d.lines) {
    if (l.kind == Kind::Section) inside = EqualsNoCase(l.name, section);
    if (!inside) kept.push_back(std::move(l));
  }
  d.lines = std::move(kept);
}

// The bytes to store for the text `bytes`, so that the reader sees exactly that text again: text
// that itself starts like a byte-order mark (left when a file began with a UTF-8 mark and then
// FF FE, or with two marks) keeps a UTF-8 mark in front, or the next read would take its start
// for an encoding mark and read the rest differently.
std::string KeepReading(const std::string& bytes) {
  const bool looksMarked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ||
                           (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE');
  return looksMarked ? "\xEF\xBB\xBF" + bytes : bytes;
}

// Reads and parses under the caller's lock; nullopt when there is nothing to read.
std::optional<Doc> Load(const std::wstring& path) {
  RawFile raw = ReadRaw(path);
  if (raw.status.state != ProfileFileState::Ok && raw.status.state != ProfileFileState::Damaged)
    return std::nullopt;
  return Parse(raw.bytes);
}

}  // namespace

std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, const std::wstring& path) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return std::wstring(defaultValue);
  std::lock_guard<std::mutex> lock(ProfileMutex());
  const std::optional<Doc> d = Load(path);
  if (!d) return std::wstring(defaultValue);
  const long at = FindEntry(*d, section, key);
  return at < 0 ? std::wstring(defaultValue) : d->lines[static_cast<size_t>(at)].value;
}

int32_t GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue,
                             const std::wstring& path) {
  const std::wstring text = GetPrivateProfileString(section, key, L"", path);
  return text.empty() ? defaultValue : ParseLeadingInt32(text);
}

std::vector<std::wstring> GetPrivateProfileSection(std::wstring_view section, const std::wstring& path) {
  std::vector<std::wstring> out;
  section = Trim(section);
  if (section.empty()) return out;
  std::lock_guard<std::mutex> lock(ProfileMutex());
  const std::optional<Doc> d = Load(path);
  if (!d) return out;
  ForEachInSection(*d, section, [&](size_t i) {
    const Line& l = d->lines[i];
    if (l.kind != Kind::Entry) return;
    out.push_back(l.hasEquals ? l.name + L"=" + l.value : l.name);
  });
  return out;
}

bool WritePrivateProfileString(std::wstring_view section, std::optional<std::wstring_view> key,
                               std::optional<std::wstring_view> value, const std::wstring& path) {
  std::wstring why = Refusal(section, key, value);  // CR, LF and NUL count even where trimmed
  section = Trim(section);
  if (key) key = Trim(*key);
  if (why.empty()) why = Refusal(section, key, value);
  if (!why.empty()) {
    Diag(kDiagError, L"Settings write refused: " + why + L"; file: " + path + L", section: [" +
                         Printable(section) + L"], key: " + (key ? Printable(*key) : L"(none)"));
    return false;
  }
  std::lock_guard<std::mutex> lock(ProfileMutex());
  RawFile raw = ReadRaw(path);
  if (raw.status.state == ProfileFileState::Unreadable) {
    Diag(kDiagError, L"Settings write failed: the file cannot be read (" + raw.status.detail +
                         L"), file: " + path + L", section: [" + Printable(section) + L"]");
    return false;
  }
  Doc d = Parse(raw.bytes);
  if (!key) DeleteSection(d, section);
  else if (!value) DeleteKey(d, section, *key);
  else SetValue(d, section, *key, *value);
  const std::string bytes = Serialize(d);
  if (raw.status.state != ProfileFileState::Missing && bytes == raw.bytes) return true;
  if (raw.status.state == ProfileFileState::Missing && bytes.empty()) return true;  // nothing to delete
  return WriteFileAtomic(path, KeepReading(bytes), 0600);
}

ProfileFileStatus CheckProfileFile(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return ReadRaw(path).status;
}

}  // namespace platform
