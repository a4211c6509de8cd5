// The toolkit on a real X display (an Xvfb server the test starts and stops by its process id):
// the idle loop that waits for native input is woken by another thread's post, and a modal window
// is transient for its owner, so a window manager keeps it above the window it blocks.
// Skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/toolkit/SkinFixture.h"
#include "tests/toolkit/X11Probe.h"
#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kDialog =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"200,100\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

// Starts Xvfb on a free display (it tells the number through a pipe); bounded to 10 s.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ready_ = true;
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  static bool Ready() { return ready_; }

 private:
  pid_t pid_ = -1;
  static inline bool ready_ = false;
};

[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new XServer());

class OnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::Ready()) GTEST_SKIP() << "no Xvfb";
    InstallSkin({{"dlg.xml", kDialog}});
  }
};

}  // namespace

TEST_F(OnDisplay, TheLoopWaitingForInputWakesForAPost) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  w.ShowWindow();
  TestDriver::RunUntilIdle(300);
  ASSERT_EQ(Backend::GetInputWait(), Backend::InputWait::Native);
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> ran{false};
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      PostTask([&] { ran = true; });
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5 && !ran; ++i) Dispatcher::PumpOnce(10000);  // nothing else is due for 10 s
    const auto waited = std::chrono::steady_clock::now() - start;
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(waited, std::chrono::seconds(2));
  }
  w.DestroyWindow();
}

TEST_F(OnDisplay, AModalWindowIsTransientForItsOwner) {
  RecordingWindow owner(L"dlg.xml");
  ASSERT_TRUE(owner.Open());
  owner.ShowWindow();
  RecordingWindow dlg(L"dlg.xml");
  ASSERT_TRUE(dlg.Open(owner.GetHWND()));
  std::uint64_t ownerX = 0, transientFor = 0;
  PostTask([&] {
    ownerX = XWindowOf(owner.GetNativeId());
    transientFor = TransientForOf(dlg.GetNativeId());
    dlg.Close(1);
  });
  dlg.ShowModal();
  EXPECT_NE(ownerX, 0u);
  EXPECT_EQ(transientFor, ownerX);
  owner.DestroyWindow();
}
