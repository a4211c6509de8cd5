// The log: exact bytes, escaped control characters, level names, threshold, the 2 MiB and
// 10 MiB size rules, a file that cannot be opened, whole lines from many threads, platform
// diagnostics.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "foundation/Logger.h"
#include "platform/Clock.h"
#include "platform/Diag.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

using namespace testsupport;

namespace {

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OrvOfflineUpd");
    platform::SetClockForTesting([] {
      platform::LocalTime t;
      t.year = 2026, t.month = 3, t.day = 5, t.hour = 7, t.minute = 8, t.second = 9;
      return t;
    });
    Logger::ResetForTesting();
    Logger::SetMaxLevel(2);
  }
  void TearDown() override {
    Logger::ResetForTesting();
    Logger::SetMaxLevel(2);
    platform::SetClockForTesting({});
    platform::SetModuleFileNameForTesting(L"");
  }
  std::filesystem::path logFile() const { return dir_ / "OrvOfflineUpd.log"; }
  // The exact bytes of one line written by this thread.
  static std::string Line(const std::wstring& level, const std::wstring& message) {
    const std::wstring ids = L"[" + std::to_wstring(platform::CurrentProcessId()) + L"-" +
                             std::to_wstring(platform::CurrentThreadId()) + L"]";
    return platform::WideToUtf16Le(L"2026-03-05 07:08:09 " + ids + L" [" + level + L"] " + message + L"\r\n");
  }

  TempDir dir_;
};

const std::string kBom("\xFF\xFE", 2);

}  // namespace

TEST_F(LoggerTest, ExactBytesOfALine) {
  EXPECT_EQ(Logger::Write(LogLevel::Error, L"文件：%s %d", L"a😀", 42), 1);
  EXPECT_EQ(Logger::WriteA(LogLevel::Warning, "n=%d %s", 5, "é"), 1);
  EXPECT_EQ(Logger::Write(-1, L"odd"), 1);
  const std::string want =
      kBom + Line(L"Error", L"文件：a😀 42") + Line(L"Warning", L"n=5 é") + Line(L"Unknown", L"odd");
  EXPECT_EQ(ReadFile(logFile()), want);
  EXPECT_NE(want.find(std::string("\x3D\xD8\x00\xDE", 4)), std::string::npos);  // U+1F600 as a surrogate pair
  EXPECT_EQ(Logger::Path(), dir_.Wide("OrvOfflineUpd.log"));
  EXPECT_EQ(FileMode(logFile()), 0600u);
}

// Every control character of a message, from any writer, is written as a visible escape: no text
// (a server's, say) can end its line and start a forged one.
TEST_F(LoggerTest, ControlCharactersAreEscapedInEveryLine) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"bucket\r\n2026-03-05 07:08:09 [1-1] [Error] FORGED-LINE",
       L"bucket\\r\\n2026-03-05 07:08:09 [1-1] [Error] FORGED-LINE"},
      {L"a\nb\rc\td", L"a\\nb\\rc\\td"},
      {std::wstring(L"nul\0end", 7), L"nul\\x00end"},
      {L"\x1b[31mred\x1b[0m \x7f \x85 \x9b", L"\\x1b[31mred\\x1b[0m \\x7f \\x85 \\x9b"},
      {L"line\x2028sep\x2029par", L"line\\u2028sep\\u2029par"},
      {L"kept: é 文件 \\ \\n", L"kept: é 文件 \\ \\n"},
  };
  std::string want = kBom;
  for (const auto& [message, written] : cases) {
    Logger::WriteLine(LogLevel::Error, message);
    want += Line(L"Error", written);
  }
  Logger::WriteA(LogLevel::Error, "narrow %s", "x\r\ny");
  want += Line(L"Error", L"narrow x\\r\\ny");
  Logger::Write(LogLevel::Error, L"wide %s", L"x\ny");
  want += Line(L"Error", L"wide x\\ny");
  platform::Diag(platform::kDiagError, L"diag\r\n");
  want += Line(L"Error", L"diag\\r\\n");
  EXPECT_EQ(ReadFile(logFile()), want);
}

TEST_F(LoggerTest, LevelNames) {
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"Error"}, {1, L"Warning"}, {2, L"Trace"}, {3, L"Debug"}, {4, L"Unknown"}, {-1, L"Unknown"}};
  for (const auto& [level, name] : cases) EXPECT_EQ(Logger::LevelName(level), name);
}

TEST_F(LoggerTest, ThresholdDropsWithoutCreatingTheFile) {
  EXPECT_EQ(Logger::Write(LogLevel::Debug, L"dropped"), 1);
  EXPECT_FALSE(Exists(logFile()));
  EXPECT_EQ(Logger::Write(LogLevel::Trace, L"kept"), 1);
  EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Trace", L"kept"));
  Logger::SetMaxLevel(0);
  EXPECT_EQ(Logger::Write(LogLevel::Warning, L"dropped"), 1);
  Logger::SetMaxLevel(3);
  EXPECT_EQ(Logger::Write(LogLevel::Debug, L"now"), 1);
  EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Trace", L"kept") + Line(L"Debug", L"now"));
}

// A log file that others may read is made private when it is opened, its lines kept.
TEST_F(LoggerTest, ExistingFileReadableByOthersIsTightenedWhenOpened) {
  for (const std::filesystem::perms mode : {std::filesystem::perms(0644), std::filesystem::perms(0666)}) {
    Logger::ResetForTesting();
    WriteFile(logFile(), kBom);
    std::filesystem::permissions(logFile(), mode);
    Logger::Write(LogLevel::Error, L"line");
    EXPECT_EQ(FileMode(logFile()), 0600u);
    EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Error", L"line"));
  }
}

TEST_F(LoggerTest, OverTwoMiBIsEmptiedWhenOpened) {
  WriteFile(logFile(), std::string(2097153, 'x'));
  Logger::Write(LogLevel::Error, L"fresh");
  EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Error", L"fresh"));

  Logger::ResetForTesting();
  const std::string exact(2097152, 'y');
  WriteFile(logFile(), exact);
  Logger::Write(LogLevel::Error, L"appended");
  EXPECT_EQ(ReadFile(logFile()), exact + Line(L"Error", L"appended"));
}

TEST_F(LoggerTest, OverTenMiBWhileRunningIsCutToTheBom) {
  Logger::Write(LogLevel::Error, L"first");
  std::filesystem::resize_file(logFile(), 10485760);  // exactly 10 MiB: kept
  Logger::Write(LogLevel::Error, L"second");
  EXPECT_EQ(std::filesystem::file_size(logFile()), 10485760u + Line(L"Error", L"second").size());
  std::filesystem::resize_file(logFile(), 10485761);
  Logger::Write(LogLevel::Error, L"third");
  EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Error", L"third"));
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedKeepsTheLogSilent) {
  std::filesystem::create_directory(logFile());
  EXPECT_EQ(Logger::Write(LogLevel::Error, L"lost"), 0);
  std::filesystem::remove(logFile());
  EXPECT_EQ(Logger::Write(LogLevel::Error, L"lost again"), 0);  // never retried
  EXPECT_FALSE(Exists(logFile()));
  EXPECT_EQ(Logger::OpenFile(L""), 0);
  EXPECT_EQ(Logger::OpenFile(dir_.Wide("other.log")), 1);
  EXPECT_EQ(Logger::Write(LogLevel::Error, L"found"), 1);
  EXPECT_EQ(ReadFile(dir_ / "other.log"), kBom + Line(L"Error", L"found"));
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole) {
  const int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) Logger::Write(LogLevel::Error, L"thread %d line %d end", t, i);
    });
  for (auto& th : threads) th.join();
  const std::wstring text = platform::Utf16LeToWide(ReadFile(logFile()).substr(2));
  size_t count = 0, start = 0;
  while (start < text.size()) {
    const size_t end = text.find(L"\r\n", start);
    ASSERT_NE(end, std::wstring::npos);
    const std::wstring line = text.substr(start, end - start);
    EXPECT_EQ(line.rfind(L"2026-03-05 07:08:09 [", 0), 0u) << platform::WideToUtf8(line);
    EXPECT_EQ(line.substr(line.size() - 4), L" end");
    ++count;
    start = end + 2;
  }
  EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

TEST_F(LoggerTest, PlatformDiagnosticsReachTheLog) {
  platform::Diag(platform::kDiagError, L"from the platform");
  platform::Diag(platform::kDiagDebug, L"below the threshold");
  EXPECT_EQ(ReadFile(logFile()), kBom + Line(L"Error", L"from the platform"));
}
