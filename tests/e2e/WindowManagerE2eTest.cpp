// The real program on a real X display with a real window manager (Xvfb + openbox, started and
// stopped by this test), the keys typed through xdotool as a user types them; a script of clicks
// (ORV_UI_SCRIPT) does the rest and tells where the program is.
// - Closing windows with Escape, over and over (the Sync-failed box; the patch selection's view of
//   the selected patches): the program stays alive and no X error ends it. Everything runs on one
//   processor and another client keeps the X server busy, as on a loaded machine, where requests
//   of the program's two display connections reach the server together.
// - A box the engine raises from its task thread (missing platform credentials in the download
//   step's check) belongs over the work dialog: transient for it, above it, centred on it.
//   Screenshots of the screen with that box, in the three languages.
// - After the window manager moved the main window (not its own caption drag), Settings opens
//   centred on where the main window really is, and the main window comes back there.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"
#include "tests/ui/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::XClientWindow;
using uitest::ChildProcess;

constexpr int kRounds = 20;

fs::path ScreenshotDir() {
  const char* env = std::getenv("ORV_SCREENSHOT_DIR");
  fs::path dir = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
  fs::create_directories(dir);
  return dir;
}

int CountLines(const fs::path& path, const std::string& line) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line ? 1 : 0;
  return n;
}

class WindowManagerEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One processor for the X server, the window manager and the program, as on a busy machine:
    // requests that two connections write at nearly the same time reach the server together.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    session_ = new testsupport::XSession();
    if (access("/usr/bin/xdotool", X_OK) != 0) {
      why_ = "xdotool is not installed";
    } else if (!session_->Start(true)) {
      why_ = session_->Error();
    }
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (!session_->Running()) GTEST_SKIP() << why_;
    exe_ = uitest::CopyProgram(dir_ / "tool");
  }

  void WriteConfig(const std::string& body) { WriteFile(exe_.parent_path() / "data/inst/Config.ini", body); }

  bool Start(const std::string& script) {
    WriteFile(dir_ / "script.txt", script);
    tool_.emplace();
    return tool_->Start(exe_, {},
                       {"SDL_VIDEODRIVER=x11", "DISPLAY=" + session_->Display(), "XDG_RUNTIME_DIR=" + dir_.Path().string(),
                        "ORV_UI_SCRIPT=" + (dir_ / "script.txt").string(), "ORV_UI_SCRIPT_LOG=" + Log().string()},
                       dir_ / "tool.out");
  }
  fs::path Log() const { return dir_ / "script.log"; }

  // Waits until the script logged `line` n times; false when it failed, the program ended or 60 s
  // passed.
  bool WaitForStep(const std::string& line, int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (CountLines(Log(), line) >= n) return true;
      if (ReadFile(Log()).find("fail ") != std::string::npos || !tool_->Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Once the script saw the window (`shown`, the n-th time), types Escape; true when the script
  // then saw it gone (`gone`). A key the window manager had not yet routed to the new window is
  // typed again after 3 s.
  bool EscapeWhenShown(const std::string& shown, const std::string& gone, int n) {
    if (!WaitForStep(shown, n)) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      if (session_->Xdotool({"key", "Escape"}) != 0) return false;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < end) {
        if (CountLines(Log(), gone) >= n) return true;
        if (!tool_->Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return false;
  }

  // The script's end: the program was alive up to its quit and ended normally, with no X error.
  void ExpectCleanEnd() {
    const auto code = tool_->Wait(30000);
    const std::string out = ReadFile(dir_ / "tool.out");
    EXPECT_TRUE(uitest::WaitForLine(Log(), "done", 0)) << ReadFile(Log()) << out;
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    // Nothing reached a window already gone: not even an error the program survived.
    const std::string log = uitest::ReadProgramLog(exe_);
    EXPECT_EQ(log.find("X error"), std::string::npos) << log;
  }

  std::string Failure() { return ReadFile(Log()) + ReadFile(dir_ / "tool.out") + uitest::ReadProgramLog(exe_); }

  static inline testsupport::XSession* session_ = nullptr;
  static inline std::string why_;
  testsupport::TempDir dir_;
  fs::path exe_;
  std::optional<ChildProcess> tool_;  // one a run
};

// The download step of an asset with the patch library already unpacked, and no platform
// credentials: the check says so in a box from its task thread, then lists the patches.
void WriteDownloadSetup(const fs::path& exe, int language) {
  WriteFile(exe.parent_path() / "data/inst/Config.ini",
            "[ControlSetting]\nAddr=127.0.0.1\nPort=9\nOid=org1\nId=asset1\n[TheMaxDateSize]\nMaxSize=1024\n"
            "[org1_asset1]\nnorwen_win_patch=3.0\n[Language]\nValue=" + std::to_string(language) + "\n[log]\nlevel=3\n");
  const std::string digest = "t1=70000|b3=0123456789abcdef0123456789abcdef|https://127.0.0.1:9/k/";
  WriteFile(exe.parent_path() / "data/inst/update/org1_asset1/patch/list1.json",
            "{\"patch_list\":[{\"kbid\":\"KB9\",\"name\":\"Patch nine\",\"digest_list\":[\"" + digest + "9.msu\"]},"
            "{\"kbid\":\"KB10\",\"name\":\"Patch ten\",\"digest_list\":[\"" + digest + "10.msu\"]}]}");
}

const char* kTaskBox = "ok box ids_check_failed 60000";

TEST_F(WindowManagerEndToEnd, TheSyncFailedBoxClosedWithEscapeTwentyTimes) {
  // Without an asset the sync fails at once and says so in a box over the work dialog.
  WriteConfig("[TheMaxDateSize]\nMaxSize=1024\n[Language]\nValue=1033\n[log]\nlevel=3\n");
  std::string script = "wait main 20000\n";
  for (int i = 0; i < kRounds; ++i) {
    script += "click main GetButton\nwait work 20000\nbox ids_synchronization_failure 20000\n"
              "gone box 20000\ngone work 20000\n";
  }
  script += "quit\n";
  ASSERT_TRUE(Start(script));
  testsupport::XSession::Busy busy(*session_);
  for (int n = 1; n <= kRounds; ++n) {
    ASSERT_TRUE(EscapeWhenShown("ok box ids_synchronization_failure 20000", "ok gone box 20000", n))
        << "round " << n << "\n" << Failure();
  }
  ExpectCleanEnd();
}

TEST_F(WindowManagerEndToEnd, ThePatchSelectionsViewClosedWithEscapeTwentyTimes) {
  WriteDownloadSetup(exe_, 1033);
  // Each round: uncheck all (a round after the first opens with none checked: check all, then
  // none), view the selected ones, Escape, OK, and confirm that none is wanted.
  std::string script = "wait main 20000\nclick main DownButton\nwait work 20000\nbox ids_check_failed 60000\n"
                       "gone box 20000\ntext work StatusButton ids_download_upload 60000\n";
  for (int i = 0; i < kRounds; ++i) {
    script += "click work WaitDownloadButton\nwait patch 10000\n";
    script += i == 0 ? "text patch LabelMid 2 10000\n" : "text patch LabelMid 0 10000\nclick patch PatchDataTypeCheck\n"
                                                         "text patch LabelMid 2 5000\n";
    script += "click patch PatchDataTypeCheck\ntext patch LabelMid 0 5000\nclick patch ClickViewButton\n"
              "wait selected 10000\ngone selected 10000\nclick patch ConfirmButton\nbox ids_remind 10000\n"
              "click box OKButton\ngone patch 10000\n";
  }
  script += "click work closebtn\ngone work 10000\nquit\n";
  ASSERT_TRUE(Start(script));
  ASSERT_TRUE(EscapeWhenShown(kTaskBox, "ok gone box 20000", 1)) << Failure();
  testsupport::XSession::Busy busy(*session_);
  for (int n = 1; n <= kRounds; ++n) {
    ASSERT_TRUE(EscapeWhenShown("ok wait selected 10000", "ok gone selected 10000", n))
        << "round " << n << "\n" << Failure();
  }
  ExpectCleanEnd();
}

// The windows of the program, bottom first.
std::vector<XClientWindow> ProgramWindows(const testsupport::XSession& session, pid_t pid) {
  std::vector<XClientWindow> mine;
  for (const XClientWindow& w : session.ClientWindows()) {
    if (w.pid == pid) mine.push_back(w);
  }
  return mine;
}

TEST_F(WindowManagerEndToEnd, ABoxFromTheTaskThreadBelongsOverTheWorkDialog) {
  const std::pair<int, const char*> languages[] = {{2052, "zh_CN"}, {1028, "zh_TW"}, {1033, "en"}};
  for (const auto& [language, name] : languages) {
    SCOPED_TRACE(name);
    WriteDownloadSetup(exe_, language);
    fs::remove(Log());
    ASSERT_TRUE(Start("wait main 20000\nclick main DownButton\nwait work 20000\nbox ids_check_failed 60000\n"
                      "gone box 20000\ntext work StatusButton ids_download_upload 60000\nclick work closebtn\n"
                      "gone work 10000\nquit\n"));
    ASSERT_TRUE(WaitForStep(kTaskBox, 1)) << Failure();
    // The box's own window and the work dialog's, as the window manager has them once it mapped both.
    std::vector<XClientWindow> windows;
    for (int i = 0; i < 100 && windows.size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      windows = ProgramWindows(*session_, tool_->Pid());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn
    windows = ProgramWindows(*session_, tool_->Pid());
    EXPECT_TRUE(session_->SaveScreen((ScreenshotDir() / ("wm_task_box_" + std::string(name) + ".png")).string()));
    ASSERT_EQ(windows.size(), 2u) << "the main window is hidden while the work dialog runs";
    const XClientWindow& work = windows[0];
    const XClientWindow& box = windows[1];  // above the work dialog
    EXPECT_LT(box.width, work.width);
    EXPECT_EQ(box.transientFor, work.id);
    EXPECT_NEAR(box.x + box.width / 2, work.x + work.width / 2, 1);
    EXPECT_NEAR(box.y + box.height / 2, work.y + work.height / 2, 1);
    ASSERT_TRUE(EscapeWhenShown(kTaskBox, "ok gone box 20000", 1)) << Failure();
    ExpectCleanEnd();
  }
}

TEST_F(WindowManagerEndToEnd, SettingsCentreOnTheMainWindowTheWindowManagerMoved) {
  WriteConfig("[TheMaxDateSize]\nMaxSize=1024\n[Language]\nValue=1033\n[log]\nlevel=3\n");
  ASSERT_TRUE(Start("wait main 20000\nsleep 2000\nclick main SettingButton\nwait settings 10000\n"
                    "gone settings 30000\nsleep 1000\nquit\n"));
  ASSERT_TRUE(WaitForStep("ok wait main 20000", 1)) << Failure();
  std::vector<XClientWindow> windows;
  for (int i = 0; i < 100 && windows.size() != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    windows = ProgramWindows(*session_, tool_->Pid());
  }
  ASSERT_EQ(windows.size(), 1u);
  const std::uint64_t mainId = windows[0].id;
  const int x = windows[0].x < 100 ? 120 : 20, y = 40;  // somewhere else than the centre it opened at
  ASSERT_TRUE(session_->MoveWindow(mainId, x, y));
  XClientWindow main;
  for (int i = 0; i < 100 && (main.x != x || main.y != y); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const XClientWindow& w : ProgramWindows(*session_, tool_->Pid())) main = w;
  }
  ASSERT_EQ(main.x, x);
  ASSERT_EQ(main.y, y);

  ASSERT_TRUE(WaitForStep("ok wait settings 10000", 1)) << Failure();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  windows = ProgramWindows(*session_, tool_->Pid());
  ASSERT_EQ(windows.size(), 1u) << "the main window is hidden while Settings runs";
  const XClientWindow& settings = windows[0];
  EXPECT_NEAR(settings.x + settings.width / 2, main.x + main.width / 2, 1);
  EXPECT_NEAR(settings.y + settings.height / 2, main.y + main.height / 2, 1);

  ASSERT_TRUE(EscapeWhenShown("ok wait settings 10000", "ok gone settings 30000", 1)) << Failure();
  XClientWindow back;
  for (int i = 0; i < 50 && back.id != mainId; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const XClientWindow& w : ProgramWindows(*session_, tool_->Pid())) back = w;
  }
  EXPECT_EQ(back.id, mainId);
  EXPECT_EQ(back.x, x);
  EXPECT_EQ(back.y, y);
  ExpectCleanEnd();
}

}  // namespace
