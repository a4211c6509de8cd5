// The toolkit on a real X display with a real window manager (Xvfb and openbox, started and
// stopped by process id): the idle loop that waits for native input is woken by another thread's
// post; a modal window is transient for its owner, so a window manager keeps it above the window
// it blocks; an X error about a window already destroyed is survived and any other is handed on;
// dialogs centre on where the window manager really put their owner, and a hidden window comes
// back there. Skipped when Xvfb or openbox is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/support/XSession.h"
#include "tests/toolkit/SkinFixture.h"
#include "tests/toolkit/X11Probe.h"
#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/TestDriver.h"
#include "toolkit/X11Display.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kDialog =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"200,100\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

const char* kOwner =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"400,300\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

// Xvfb with openbox on a free display, for the whole program; the counting X error handler goes
// in before SDL's video starts, so it is the last in line.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!session_.Start(true)) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    InstallCountingErrorHandler();
    ready_ = true;
  }
  void TearDown() override { session_.Stop(); }
  static bool Ready() { return ready_; }
  static const testsupport::XSession& Session() { return session_; }

 private:
  static inline testsupport::XSession session_;
  static inline bool ready_ = false;
};

[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new XServer());

class OnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::Ready()) GTEST_SKIP() << "no Xvfb with openbox";
    InstallSkin({{"dlg.xml", kDialog}, {"owner.xml", kOwner}});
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

// Pumps the loop until `done` holds, at most 5 s.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) Dispatcher::PumpOnce(20);
  return done();
}

// A real X error: a request to a window that is gone.
TEST_F(OnDisplay, AnXErrorAboutADestroyedWindowIsSurvivedAnyOtherHandedOn) {
  RecordingWindow live(L"dlg.xml");
  ASSERT_TRUE(live.Open());
  RecordingWindow gone(L"dlg.xml");
  ASSERT_TRUE(gone.Open());
  const std::uint64_t goneX = XWindowOf(gone.GetNativeId());
  ASSERT_NE(goneX, 0u);
  gone.DestroyWindow();
  const int counted = CountedErrors();
  const std::uint64_t survived = x11::SurvivedErrors();
  SendClientMessage(live.GetNativeId(), goneX);
  EXPECT_EQ(x11::SurvivedErrors(), survived + 1);
  EXPECT_EQ(CountedErrors(), counted) << "an error about a destroyed window goes no further";
  // A window that was never ours is no race of ours: the error goes on down the line.
  SendClientMessage(live.GetNativeId(), 0x3fffff0);
  EXPECT_EQ(x11::SurvivedErrors(), survived + 1);
  EXPECT_EQ(CountedErrors(), counted + 1);
  live.DestroyWindow();
}

// Alt+drag, or any move that is not the window's own: the window manager moves it.
TEST_F(OnDisplay, DialogsCentreOnTheOwnersRealPositionAndAHiddenWindowComesBackThere) {
  RecordingWindow owner(L"owner.xml");
  ASSERT_TRUE(owner.Open());
  owner.MoveWindow(40, 30);
  owner.ShowWindow();
  int x = 0, y = 0;
  ASSERT_TRUE(PumpUntil([&] { return ScreenPositionOf(owner.GetNativeId(), x, y) && x == 40 && y == 30; }));
  ASSERT_TRUE(XServer::Session().MoveWindow(XWindowOf(owner.GetNativeId()), 300, 200));
  EXPECT_TRUE(PumpUntil([&] { return owner.GetWindowPos().x == 300 && owner.GetWindowPos().y == 200; }))
      << owner.GetWindowPos().x << "," << owner.GetWindowPos().y;

  RecordingWindow dlg(L"dlg.xml");
  ASSERT_TRUE(dlg.Open(owner.GetHWND()));
  dlg.CenterWindow();
  EXPECT_EQ(dlg.GetWindowPos().x, 300 + (400 - 200) / 2);
  EXPECT_EQ(dlg.GetWindowPos().y, 200 + (300 - 100) / 2);
  dlg.DestroyWindow();

  // Hidden while a dialog runs, then shown again: where the window manager had put it.
  owner.ShowWindow(false);
  TestDriver::RunUntilIdle(200);
  owner.ShowWindow(true);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPositionOf(owner.GetNativeId(), x, y) && x == 300 && y == 200; }))
      << x << "," << y;
  owner.DestroyWindow();
}
