// The real program started as a process (offscreen): one instance at a time, the "/selfupd"
// hand-over, the log threshold from the settings, and a normal end through the close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ProgramRunner.h"
#include "tests/support/TempDir.h"

namespace {

using uitest::ChildProcess;

class AppTest : public ::testing::Test {
 protected:
  // The program sits under a folder named "selfupd": its path must never count as the switch.
  void SetUp() override { exe = uitest::CopyProgram(dir / "selfupd"); }

  std::vector<std::string> Env(const std::string& script, const std::string& log) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=" + dir.Path().string(),
                                    "LANG=en_US.UTF-8", "LC_ALL="};
    if (!script.empty()) {
      env.push_back("ORV_UI_SCRIPT=" + (dir / script).string());
      env.push_back("ORV_UI_SCRIPT_LOG=" + (dir / log).string());
    }
    return env;
  }
  void WriteScript(const std::string& name, const std::string& text) {
    testsupport::WriteFile(dir / name, text);
  }
  void WriteSettings(const std::string& text) { testsupport::WriteFile(exe.parent_path() / "data/inst/Config.ini", text); }

  testsupport::TempDir dir;
  std::filesystem::path exe;
};

TEST_F(AppTest, SecondInstanceEndsWithTheErrorLine) {
  WriteScript("first.txt", "wait main 20000\nsleep 60000\n");
  ChildProcess first;
  ASSERT_TRUE(first.Start(exe, {}, Env("first.txt", "first.log")));
  ASSERT_TRUE(uitest::WaitForLine(dir / "first.log", "ok wait main 20000", 30000));

  ChildProcess second;
  ASSERT_TRUE(second.Start(exe, {"--lang=en"}, Env("", "")));
  EXPECT_EQ(second.Wait(20000), 0);
  EXPECT_NE(uitest::ReadProgramLog(exe).find("[Error] 已有进程在运行，进程退出"), std::string::npos);
  EXPECT_TRUE(first.Running()) << "the first instance is not affected";
  EXPECT_EQ(uitest::ReadProgramLog(exe).find("curl_global_init"), std::string::npos) << "Debug lines off at level 2";
}

// A first start on a system whose language the tool has no texts for stores English, as a
// first start on an English system does.
TEST_F(AppTest, FirstStartUnderAnUntranslatedLanguageStoresEnglish) {
  WriteScript("start.txt", "wait main 20000\nquit\n");
  std::vector<std::string> env = Env("start.txt", "start.log");
  std::replace(env.begin(), env.end(), std::string("LANG=en_US.UTF-8"), std::string("LANG=de_DE.UTF-8"));
  ChildProcess program;
  ASSERT_TRUE(program.Start(exe, {}, env));
  EXPECT_EQ(program.Wait(30000), 0);
  const std::string settings = testsupport::ReadFile(exe.parent_path() / "data/inst/Config.ini");
  EXPECT_NE(settings.find("[Language]\nValue=1033"), std::string::npos) << settings;
}

// A restarted instance waits for the old one to end, then opens the Download dialog at once.
TEST_F(AppTest, SelfUpdateInstanceWaitsForTheOldOneAndOpensTheDownloadDialog) {
  WriteSettings("[log]\nlevel=9\n");
  WriteScript("first.txt", "wait main 20000\nsleep 1500\nquit\n");
  WriteScript("second.txt",
              "wait work 30000\n"
              "box * 30000\n"
              "click box OKButton\n"
              "wait main 10000\n"
              "quit\n");
  ChildProcess first, second;
  ASSERT_TRUE(first.Start(exe, {}, Env("first.txt", "first.log")));
  ASSERT_TRUE(uitest::WaitForLine(dir / "first.log", "ok wait main 20000", 30000));
  ASSERT_TRUE(second.Start(exe, {"--restart=/selfupd"}, Env("second.txt", "second.log")));
  EXPECT_EQ(first.Wait(30000), 0);
  EXPECT_EQ(second.Wait(60000), 0);
  EXPECT_TRUE(uitest::WaitForLine(dir / "second.log", "done", 1000));
  const std::string log = uitest::ReadProgramLog(exe);
  EXPECT_EQ(log.find("已有进程在运行"), std::string::npos);
  EXPECT_NE(log.find("[Debug]  init curl_global_init success!"), std::string::npos) << "level 9 counts as 3";
}

}  // namespace
