// The process's one log: a UTF-16LE file with byte-order mark beside the executable, named after
// the executable with ".log" appended. Each line: "YYYY-MM-DD hh:mm:ss [pid-tid] [Level] message\r\n",
// with every control character of the message (CR, LF and the rest) written as a visible escape
// ("\r", "\n", "\x1b"), so a line never carries a line end of its own.
// Any thread may write; each line (header, message, line end) reaches the file whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/Format.h"
#include "platform/Text.h"

enum class LogLevel : int32_t { Error = 0, Warning = 1, Trace = 2, Debug = 3 };

class Logger {
 public:
  static constexpr uint64_t kTrimOnOpenBytes = 2097152;     // emptied when opened above this
  static constexpr uint64_t kTrimWhileRunningBytes = 10485760;  // cut back to the BOM above this

  // Formats with the wide format and writes one line. 1 when written or dropped by the threshold,
  // 0 when the log file is not open.
  template <typename... Args>
  static int Write(LogLevel level, std::wstring_view format, const Args&... args) {
    if (!Enabled(level)) return 1;
    return WriteLine(level, FormatW(format, args...));
  }
  template <typename... Args>
  static int Write(int level, std::wstring_view format, const Args&... args) {
    return Write(static_cast<LogLevel>(level), format, args...);
  }
  // The narrow variant: the format and narrow arguments are UTF-8.
  template <typename... Args>
  static int WriteA(LogLevel level, std::string_view format, const Args&... args) {
    if (!Enabled(level)) return 1;
    return WriteLine(level, platform::AnsiToWide(FormatA(format, args...)));
  }

  // Opens (creating when missing) the log file; 1 on success, 0 on failure or an empty path.
  static int OpenFile(const std::wstring& path);
  static std::wstring LevelName(int level);
  static std::wstring LevelName(LogLevel level) { return LevelName(static_cast<int>(level)); }

  static void SetMaxLevel(int level) { maxLevel.store(level); }
  static int MaxLevel() { return maxLevel.load(); }
  static bool Enabled(LogLevel level) { return static_cast<int>(level) <= maxLevel.load(); }

  // Writes an already formatted message as one line (control characters escaped).
  static int WriteLine(LogLevel level, const std::wstring& message);

  // Path of the log file beside the executable.
  static std::wstring DefaultPath();
  static std::wstring Path();

  // Closes the file and forgets it, so the next line opens the file again. Tests only.
  static void ResetForTesting();

 private:
  static std::atomic<int32_t> maxLevel;
};

// Closes the log file at process exit (registered by start-up).
void CloseLogFile();
