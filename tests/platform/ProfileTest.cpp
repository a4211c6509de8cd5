// The profile (INI) stand-in: reading, writing, refusals, failures and crash safety.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/Diag.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace testsupport;

namespace {

std::vector<std::pair<int, std::wstring>> g_diag;
void Capture(int level, const std::wstring& m) { g_diag.emplace_back(level, m); }

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_diag.clear();
    old_ = SetDiagSink(&Capture);
  }
  void TearDown() override { SetDiagSink(old_); }
  std::wstring ini() const { return dir_.Wide("Config.ini"); }
  std::string iniBytes() const { return ReadFile(dir_ / "Config.ini"); }
  void SetIni(const std::string& bytes) { WriteFile(dir_ / "Config.ini", bytes); }

  TempDir dir_;
  DiagSink old_ = nullptr;
};

const char kSample[] =
    "; settings\n"
    "[ProxySetting]\n"
    "Type = 3 \n"
    "Server=  proxy.example  \n"
    "Port=-1\n"
    "Blank=   \n"
    "NoEquals\n"
    "Num=  +42abc\n"
    "Big=99999999999\n"
    "\n"
    "[Other]\n"
    "Type=9\n"
    "[proxysetting]\n"
    "Extra=x\n";

}  // namespace

TEST_F(ProfileTest, ReadsTrimmedCaseInsensitiveValues) {
  SetIni(kSample);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* want;
  } cases[] = {
      {L"ProxySetting", L"Type", L"3"},     {L"PROXYSETTING", L"server", L"proxy.example"},
      {L"ProxySetting", L"Blank", L""},     {L"ProxySetting", L"NoEquals", L""},
      {L"ProxySetting", L"Extra", L"x"},    {L"Other", L"Type", L"9"},
      {L" Other ", L" Type ", L"9"},        {L"ProxySetting", L"Missing", L"def"},
      {L"Nowhere", L"Type", L"def"},        {L"", L"Type", L"def"},
      {L"ProxySetting", L"", L"def"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, L"def", ini()), c.want) << c.section << "/" << c.key;

  struct IntCase {
    const wchar_t* key;
    int32_t want;
  } ints[] = {{L"Type", 3}, {L"Port", -1}, {L"Blank", 77}, {L"Server", 0},
              {L"Num", 42}, {L"Big", INT32_MAX}, {L"Missing", 77}};
  for (const auto& c : ints) EXPECT_EQ(GetPrivateProfileInt(L"ProxySetting", c.key, 77, ini()), c.want) << c.key;

  EXPECT_EQ(GetPrivateProfileSection(L"proxySETTING", ini()),
            (std::vector<std::wstring>{L"Type=3", L"Server=proxy.example", L"Port=-1", L"Blank=", L"NoEquals",
                                       L"Num=+42abc", L"Big=99999999999", L"Extra=x"}));
  EXPECT_TRUE(GetPrivateProfileSection(L"Nowhere", ini()).empty());
  EXPECT_EQ(CheckProfileFile(ini()).state, ProfileFileState::Ok);
}

TEST_F(ProfileTest, MissingFileGivesDefaultsAndDeletesDoNotCreateIt) {
  EXPECT_EQ(GetPrivateProfileString(L"A", L"b", L"d", ini()), L"d");
  EXPECT_EQ(GetPrivateProfileInt(L"A", L"b", -1, ini()), -1);
  EXPECT_TRUE(GetPrivateProfileSection(L"A", ini()).empty());
  EXPECT_EQ(CheckProfileFile(ini()).state, ProfileFileState::Missing);
  EXPECT_TRUE(WritePrivateProfileString(L"A", L"b", std::nullopt, ini()));
  EXPECT_TRUE(WritePrivateProfileString(L"A", std::nullopt, std::nullopt, ini()));
  EXPECT_FALSE(Exists(dir_ / "Config.ini"));
  EXPECT_TRUE(g_diag.empty());
}

TEST_F(ProfileTest, WritesEditOnlyTheirLines) {
  SetIni("; head\n[A]\nx = 1 ; not a comment\ny=2\n\n[B]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileString(L"a", L"X", L"10", ini()));   // keeps the file's spelling
  EXPECT_EQ(iniBytes(), "; head\n[A]\nx=10\ny=2\n\n[B]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"new", L"v", ini()));  // after the last entry of A
  EXPECT_EQ(iniBytes(), "; head\n[A]\nx=10\ny=2\nnew=v\n\n[B]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileString(L"C", L"k", L"中文 ", ini()));  // new section at the end
  EXPECT_EQ(iniBytes(), "; head\n[A]\nx=10\ny=2\nnew=v\n\n[B]\nz=3\n[C]\nk=中文 \n");
  EXPECT_EQ(GetPrivateProfileString(L"C", L"k", L"", ini()), L"中文");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"y", std::nullopt, ini()));  // delete a key
  EXPECT_EQ(iniBytes(), "; head\n[A]\nx=10\nnew=v\n\n[B]\nz=3\n[C]\nk=中文 \n");
  ASSERT_TRUE(WritePrivateProfileString(L"b", std::nullopt, std::nullopt, ini()));  // delete a section
  EXPECT_EQ(iniBytes(), "; head\n[A]\nx=10\nnew=v\n\n[C]\nk=中文 \n");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"x", L"", ini()));
  EXPECT_EQ(GetPrivateProfileString(L"A", L"x", L"d", ini()), L"");
  EXPECT_EQ(FileMode(dir_ / "Config.ini"), 0600u);
  EXPECT_TRUE(g_diag.empty());
}

TEST_F(ProfileTest, KeepsCrLfNoFinalNewlineAndLongValues) {
  SetIni("[A]\r\nx=1\r\n[B]\r\ny=2");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"n", L"v", ini()));
  EXPECT_EQ(iniBytes(), "[A]\r\nx=1\r\nn=v\r\n[B]\r\ny=2");
  ASSERT_TRUE(WritePrivateProfileString(L"C", L"k", L"w", ini()));
  EXPECT_EQ(iniBytes(), "[A]\r\nx=1\r\nn=v\r\n[B]\r\ny=2\n[C]\r\nk=w\r\n");
  const std::wstring longValue(1000, L'z');  // no 259-character cut
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"long", longValue, ini()));
  EXPECT_EQ(GetPrivateProfileString(L"A", L"long", L"", ini()), longValue);
}

TEST_F(ProfileTest, FreshFileIsUtf8WithoutBomAndMode0600) {
  ASSERT_TRUE(WritePrivateProfileString(L"S", L"k", L"é😀", ini()));
  EXPECT_EQ(iniBytes(), "[S]\nk=é😀\n");
  EXPECT_EQ(FileMode(dir_ / "Config.ini"), 0600u);
}

TEST_F(ProfileTest, ReadsUtf16AndBomFilesAndRewritesThemAsUtf8) {
  SetIni(std::string("\xFF\xFE", 2) + WideToUtf16Le(L"[A]\r\nk=值\r\n"));
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"", ini()), L"值");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"j", L"1", ini()));
  EXPECT_EQ(iniBytes(), "[A]\r\nk=值\r\nj=1\r\n");
  SetIni("\xEF\xBB\xBF[A]\nk=v\n");
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"", ini()), L"v");
}

// Text that starts like an encoding mark once the file's own mark is gone: a write must not
// drop the mark that made the reader see that text as it is.
TEST_F(ProfileTest, WriteNeverChangesHowTheRestOfTheFileReads) {
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8 mark, then FF FE", std::string("\xEF\xBB\xBF\xFF\xFE\n[A]\nk=v\n")},
      {"two UTF-8 marks", std::string("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=v\n[C]\nk=c\n")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    SetIni(bytes);
    const std::wstring before = GetPrivateProfileString(L"A", L"k", L"default", ini());
    const std::wstring other = GetPrivateProfileString(L"C", L"k", L"default", ini());
    ASSERT_TRUE(WritePrivateProfileString(L"B", L"j", L"1", ini()));
    EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"default", ini()), before);
    EXPECT_EQ(GetPrivateProfileString(L"C", L"k", L"default", ini()), other);
    EXPECT_EQ(GetPrivateProfileString(L"B", L"j", L"", ini()), L"1");
    ASSERT_TRUE(WritePrivateProfileString(L"B", L"j", L"2", ini()));  // and the next write too
    EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"default", ini()), before);
  }
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"default", ini()), L"default");  // the second case
}

TEST_F(ProfileTest, RefusesWhatWouldBreakTheFile) {
  SetIni("[A]\nk=v\n");
  using OptView = std::optional<std::wstring_view>;
  struct Case {
    std::wstring section;
    OptView key;
    OptView value;
  } cases[] = {
      {L"A]x", L"k", L"v"},           {L"A\nB", L"k", L"v"},          {std::wstring(L"A\0B", 3), L"k", L"v"},
      {L"", L"k", L"v"},              {L"A", L"k=x", L"v"},           {L"A", L"k\r", L"v"},
      {L"A", L"", L"v"},              {L"A", L"[k", L"v"},            {L"A", L";k", L"v"},
      {L"A", L"k", L"v\nx=1"},        {L"A", L"k", L"v\r"},           {L"A", L"k", std::wstring_view(L"v\0", 2)},
      {L"A]", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    g_diag.clear();
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, ini()));
    ASSERT_EQ(g_diag.size(), 1u);
    EXPECT_EQ(g_diag[0].first, kDiagError);
    EXPECT_NE(g_diag[0].second.find(L"refused"), std::wstring::npos);
    EXPECT_EQ(g_diag[0].second.find(L'\n'), std::wstring::npos);  // the log line stays one line
  }
  EXPECT_EQ(iniBytes(), "[A]\nk=v\n");
}

TEST_F(ProfileTest, UnreadableDamagedAndFailedWrites) {
  // A folder where the file should be: unreadable, defaults, writes fail and are logged.
  std::filesystem::create_directory(dir_ / "Config.ini");
  EXPECT_EQ(CheckProfileFile(ini()).state, ProfileFileState::Unreadable);
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"d", ini()), L"d");
  EXPECT_FALSE(WritePrivateProfileString(L"A", L"k", L"v", ini()));
  ASSERT_FALSE(g_diag.empty());
  EXPECT_EQ(g_diag.back().first, kDiagError);
  std::filesystem::remove(dir_ / "Config.ini");

  // A missing folder: the write fails, is logged and reported.
  g_diag.clear();
  EXPECT_FALSE(WritePrivateProfileString(L"A", L"k", L"v", dir_.Wide("no/such/Config.ini")));
  ASSERT_EQ(g_diag.size(), 1u);
  EXPECT_EQ(g_diag[0].first, kDiagError);

  // Binary garbage: readable with replacement characters, reported as damaged, never a crash.
  const std::string garbage("\x00\xFF\x01\n[A]\nk=\xC3v\n\n[B]\nz=1\n", 23);
  SetIni(garbage);
  EXPECT_EQ(CheckProfileFile(ini()).state, ProfileFileState::Damaged);
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"d", ini()), L"\uFFFDv");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"j", L"1", ini()));  // other bytes stay as they were
  EXPECT_EQ(iniBytes(), std::string("\x00\xFF\x01\n[A]\nk=\xC3v\nj=1\n\n[B]\nz=1\n", 27));

  // Too large: unreadable, defaults, never rewritten.
  std::string big = "[A]\nk=v\n" + std::string(kMaxProfileBytes, ';');
  SetIni(big);
  EXPECT_EQ(CheckProfileFile(ini()).state, ProfileFileState::Unreadable);
  EXPECT_EQ(GetPrivateProfileString(L"A", L"k", L"d", ini()), L"d");
  EXPECT_FALSE(WritePrivateProfileString(L"A", L"k", L"w", ini()));
  EXPECT_EQ(iniBytes().size(), big.size());
}

TEST_F(ProfileTest, ThreadsWritingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 20; ++i)
        WritePrivateProfileString(L"S" + std::to_wstring(t % 2), L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i),
                                  std::to_wstring(i), ini());
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(GetPrivateProfileInt(L"S" + std::to_wstring(t % 2), L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i),
                                     -1, ini()),
                i);
}

// A writer killed at any moment leaves the old file or the new one, whole.
TEST_F(ProfileTest, KilledWriterNeverLeavesATornFile) {
  const size_t kBlob = 300000;
  auto version = [&](char c) { return "[S]\nBlob=" + std::string(kBlob, c) + "\nEnd=ok\n"; };
  SetIni(version('a'));
  for (int round = 0; round < 6; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < 100000; ++i)
        WritePrivateProfileString(L"S", L"Blob", std::wstring(kBlob, i % 2 ? L'a' : L'b'), ini());
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 9 * round));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string now = iniBytes();
    EXPECT_TRUE(now == version('a') || now == version('b')) << "torn file of " << now.size() << " bytes";
    EXPECT_EQ(GetPrivateProfileString(L"S", L"End", L"", ini()), L"ok");
  }
  // The killed writers' temporaries (they may hold the whole settings) go at the next start.
  size_t before = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) before += e.path().filename() != "Config.ini";
  EXPECT_EQ(RemoveStaleTemporaries(dir_.WidePath(), L"Config.ini"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator()), 1);
}
