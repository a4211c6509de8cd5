// Log file writing: the open rules (2 MiB), the running cut (10 MiB), control characters escaped
// and whole lines under a lock.
#include "foundation/Logger.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/Clock.h"
#include "platform/Diag.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"

std::atomic<int32_t> Logger::maxLevel{static_cast<int32_t>(LogLevel::Trace)};

namespace {

struct LogState {
  std::mutex mutex;
  std::wstring path;
  int file = -1;
  bool opened = false;
};

// Static storage that is never destroyed: detached workers may still log during exit.
LogState& State() {
  static LogState* state = new LogState();
  return *state;
}

uint64_t FileSize(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

int OpenLocked(LogState& s, const std::wstring& path) {
  s.path = path;
  if (path.empty()) return 0;
  const std::string native = platform::WideToUtf8(path);
  // O_APPEND: every line lands at the current end, also after the 10 MiB cut or an outside
  // truncation, never at a stale offset that would leave a hole.
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    // The log cannot report its own failure anywhere but the debug stream.
    const std::string msg = platform::WideToUtf8(L"创建日志文件失败!") + "\n";
    (void)!::write(STDERR_FILENO, msg.data(), msg.size());
    return 0;
  }
  // A log left readable by others (by an older build or a copy) is made private like a new one.
  struct stat st{};
  if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && fchmod(fd, st.st_mode & 0700) != 0) {
    const std::string msg = "log file mode not tightened: " + std::string(std::strerror(errno)) + "\n";
    (void)!::write(STDERR_FILENO, msg.data(), msg.size());
  }
  if (FileSize(fd) > Logger::kTrimOnOpenBytes) {
    if (ftruncate(fd, 0) != 0) { /* keep going: the size rule is best effort */ }
  }
  if (FileSize(fd) == 0) platform::WriteAll(fd, std::string_view("\xFF\xFE", 2));
  lseek(fd, 0, SEEK_END);
  s.file = fd;
  return 1;
}

// Control characters (C0, DEL, C1) and the Unicode line and paragraph separators, which a viewer
// may take for a line end or a terminal for a command.
bool NeedsEscape(wchar_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The message with each such character written visibly ("\r", "\n", "\t", "\x1b", "\u2028"),
// so that no text from a server can end a line and start a forged one.
std::wstring Escaped(const std::wstring& message) {
  size_t first = 0;
  while (first < message.size() && !NeedsEscape(message[first])) ++first;
  if (first == message.size()) return message;
  std::wstring out(message, 0, first);
  for (size_t i = first; i < message.size(); ++i) {
    const wchar_t c = message[i];
    if (!NeedsEscape(c)) {
      out.push_back(c);
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\t') {
      out += L"\\t";
    } else {
      out += c > 0xFF ? FormatW(L"\\u%04x", static_cast<int>(c)) : FormatW(L"\\x%02x", static_cast<int>(c));
    }
  }
  return out;
}

// The platform layer reports through this sink (platform/Diag.h); installed before main.
void LogFromPlatform(int level, const std::wstring& message) {
  Logger::WriteLine(static_cast<LogLevel>(level), message);
}
[[maybe_unused]] const bool g_platformSinkInstalled = (platform::SetDiagSink(&LogFromPlatform), true);

}  // namespace

std::wstring Logger::LevelName(int level) {
  switch (level) {
    case 0: return L"Error";
    case 1: return L"Warning";
    case 2: return L"Trace";
    case 3: return L"Debug";
    default: return L"Unknown";
  }
}

std::wstring Logger::DefaultPath() {
  const std::wstring exe = platform::GetModuleFileName();
  return exe.empty() ? std::wstring() : exe + L".log";
}

std::wstring Logger::Path() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.path;
}

int Logger::OpenFile(const std::wstring& path) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.opened = true;
  if (s.file >= 0) {
    ::close(s.file);
    s.file = -1;
  }
  return OpenLocked(s, path);
}

int Logger::WriteLine(LogLevel level, const std::wstring& message) {
  if (!Enabled(level)) return 1;
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.opened) {
    s.opened = true;
    OpenLocked(s, DefaultPath());
  }
  if (s.file < 0) return 0;
  if (FileSize(s.file) > kTrimWhileRunningBytes) {
    if (ftruncate(s.file, 2) != 0) { /* best effort, as on opening */ }
  }
  const platform::LocalTime t = platform::GetLocalTime();
  const std::wstring header =
      FormatW(L"%04d-%02d-%02d %02d:%02d:%02d [%d-%d] [%s] ", t.year, t.month, t.day, t.hour, t.minute,
              t.second, platform::CurrentProcessId(), platform::CurrentThreadId(),
              LevelName(static_cast<int>(level)));
  // One write for the whole line keeps it together even against another process appending.
  platform::WriteAll(s.file, platform::WideToUtf16Le(header + Escaped(message) + L"\r\n"));
  return 1;
}

void Logger::ResetForTesting() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file >= 0) ::close(s.file);
  s.file = -1;
  s.opened = false;
  s.path.clear();
}

void CloseLogFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file >= 0) ::close(s.file);
  s.file = -1;
}
