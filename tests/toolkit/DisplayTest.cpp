// The toolkit on a real X display with a real window manager (Xvfb and openbox, started and
// stopped by process id): the idle loop that waits for native input is woken by another thread's
// post; a modal window is transient for its owner, so a window manager keeps it above the window
// it blocks; an X error about a window already destroyed is survived and any other is handed on;
// dialogs centre on where the window manager really put their owner, and a hidden window comes
// back there; a centred dialog lies on the screen wherever its owner is; input through xdotool
// (XTest, as a remote console sends it): the first click on a window without the focus acts, a
// drag of the caption moves the window and the caption's controls still take their clicks, a click
// on the caption (however quick, however late it is read) moves nothing, a drag released before
// the window manager took the move over leaves the window where it was, and after a press on a
// window blocked by a modal one, released anywhere, the first click on the modal window acts.
// Skipped when Xvfb or openbox is missing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XSession.h"
#include "tests/toolkit/SkinFixture.h"
#include "tests/toolkit/X11Probe.h"
#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/TestDriver.h"
#include "toolkit/WindowRegistry.h"
#include "toolkit/X11Display.h"
#include "toolkit/X11Pointer.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kDialog =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"200,100\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

// A blue caption strip with a language list and a close button on it.
const char* kCaptioned =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"400,300\" caption=\"0,0,0,32\"><VerticalLayout>"
    "<HorizontalLayout height=\"32\" bkcolor=\"#FF007FFA\"><Control/>"
    "<Combo name=\"lang\" width=\"100\" height=\"20\" padding=\"0,6,8,0\" bkcolor=\"#FFFFFFFF\">"
    "<ListLabelElement name=\"Chinese_c\" text=\"中文(简体)\"/>"
    "<ListLabelElement name=\"English_u\" text=\"English\" selected=\"true\"/></Combo>"
    "<Button name=\"closebtn\" width=\"32\" text=\"x\"/></HorizontalLayout>"
    "<Button name=\"ok\" height=\"30\" text=\"ok\"/><Control/></VerticalLayout></Window>";

// Larger than the session's screen.
const char* kHuge =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"1200,900\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

const char* kWork =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"580,544\"><VerticalLayout><Button name=\"ok\" height=\"30\" text=\"ok\"/>"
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
    InstallSkin({{"dlg.xml", kDialog}, {"owner.xml", kOwner}, {"captioned.xml", kCaptioned}, {"huge.xml", kHuge},
                 {"work.xml", kWork}});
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

// Pumps the loop until `done` holds, at most ms.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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

namespace {

// The session's screen: 1024x768, no panels.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// Shows the window at x,y and waits until the X server has it there.
bool ShowAt(RecordingWindow& w, int x, int y) {
  w.MoveWindow(x, y);
  w.ShowWindow();
  int sx = 0, sy = 0;
  return PumpUntil([&] { return ScreenPositionOf(w.GetNativeId(), sx, sy) && sx == x && sy == y; });
}

// The screen point at the centre of a control of a shown window.
POINT CentreOnScreen(RecordingWindow& w, const std::wstring& name) {
  TestDriver::Layout(w);
  const RECT r = TestDriver::Find(w, name)->GetPos();
  return POINT{w.GetWindowPos().x + (r.left + r.right) / 2, w.GetWindowPos().y + (r.top + r.bottom) / 2};
}

int Xdotool(const std::vector<std::string>& args) { return XServer::Session().Xdotool(args); }

bool ClickOnScreen(POINT pt) {
  return Xdotool({"mousemove", std::to_string(pt.x), std::to_string(pt.y), "click", "1"}) == 0;
}

bool Clicked(const RecordingWindow& w, const std::wstring& name) {
  return std::find(w.events.begin(), w.events.end(), L"click:" + name) != w.events.end();
}

// Runs xdotool steps on another thread while this one runs the loop, so input is read as it comes.
bool WhilePumping(const std::function<bool()>& steps) {
  std::atomic<bool> done{false}, ok{false};
  std::thread input([&] {
    ok = steps();
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30000);
  input.join();
  return ok;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> At(POINT pt) { return {std::to_string(pt.x), std::to_string(pt.y)}; }

// Moves the pointer from one point to another in steps, with no button down or with it held.
bool Glide(POINT from, POINT to, int steps = 6) {
  for (int i = 1; i <= steps; ++i) {
    const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    if (Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}) != 0) return false;
    Pause(30);
  }
  return true;
}

// Glides the pointer with no button down from one point to another: a window shown at 100,100 must
// not follow it. One that did is put back once a click has ended the window manager's move.
void ExpectStillAt100AfterAGlide(RecordingWindow& w, POINT from, POINT to) {
  ASSERT_TRUE(WhilePumping([&] { return Glide(from, to); }));
  int x = 0, y = 0;
  PumpUntil([&] { return ScreenPositionOf(w.GetNativeId(), x, y) && (x != 100 || y != 100); }, 400);
  EXPECT_TRUE(ScreenPositionOf(w.GetNativeId(), x, y) && x == 100 && y == 100) << "the window followed the pointer to " << x << "," << y;
  if (x != 100 || y != 100) {
    ASSERT_EQ(Xdotool({"click", "1"}), 0);  // ends the window manager's move
    ASSERT_TRUE(ShowAt(w, 100, 100));
  }
}

void ExpectTheOkButtonsClickActs(RecordingWindow& w) {
  w.events.clear();
  ASSERT_TRUE(WhilePumping([&] { return ClickOnScreen(CentreOnScreen(w, L"ok")); }));
  EXPECT_TRUE(PumpUntil([&] { return Clicked(w, L"ok"); }, 5000)) << "the click on ok did not act";
}

}  // namespace

// The window manager gives a window the focus on the press itself; that press is a click too.
TEST_F(OnDisplay, TheFirstClickOnAWindowWithoutTheFocusActs) {
  RecordingWindow other(L"owner.xml");
  ASSERT_TRUE(other.Open());
  ASSERT_TRUE(ShowAt(other, 560, 400));
  RecordingWindow mine(L"captioned.xml");
  ASSERT_TRUE(mine.Open());
  ASSERT_TRUE(ShowAt(mine, 60, 60));
  const POINT elsewhere = CentreOnScreen(other, L"ok"), ok = CentreOnScreen(mine, L"ok");
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ClickOnScreen(elsewhere));
    ASSERT_TRUE(PumpUntil([&] { return HasInputFocus(other.GetNativeId()); }, 10000));
    mine.events.clear();
    ASSERT_TRUE(ClickOnScreen(ok));
    EXPECT_TRUE(PumpUntil([&] { return Clicked(mine, L"ok"); }, 10000)) << "the click that focused the window was lost";
    EXPECT_TRUE(HasInputFocus(mine.GetNativeId()));
  }
  mine.DestroyWindow();
  other.DestroyWindow();
}

// XTest input, as a remote console sends it: the window manager moves the window by the drag's
// distance, and the language list and the close button on the caption take their clicks.
TEST_F(OnDisplay, ADragOfTheCaptionMovesTheWindowWhoseCaptionControlsStillTakeClicks) {
  RecordingWindow w(L"captioned.xml");
  const HWND hwnd = w.Open();
  ASSERT_TRUE(hwnd);
  ASSERT_TRUE(ShowAt(w, 100, 100));
  ASSERT_TRUE(ClickOnScreen(CentreOnScreen(w, L"lang")));
  EXPECT_TRUE(PumpUntil([&] { return w.GetPaintManager().GetOverlay() != nullptr; }, 10000)) << "the list did not open";
  ASSERT_TRUE(ClickOnScreen(CentreOnScreen(w, L"lang")));
  EXPECT_TRUE(PumpUntil([&] { return w.GetPaintManager().GetOverlay() == nullptr; }, 10000)) << "the list did not close";

  // From the empty left part of the strip, 150 to the right and 90 down.
  const std::uint64_t cancelled = x11::CancelledMoves();
  const int fromX = 100 + 20, fromY = 100 + 16, dx = 150, dy = 90;
  ASSERT_EQ(Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"}), 0);
  int x = 0, y = 0;
  // The window manager follows the pointer once it took the move over: until it moves the window,
  // the pointer goes back and forth by a pixel, so a motion reaches it after it took over.
  bool moving = false;
  for (int step = 0; step < 100 && !moving; ++step) {
    const int jitter = step % 2;
    ASSERT_EQ(Xdotool({"mousemove", std::to_string(fromX + dx + jitter), std::to_string(fromY + dy)}), 0);
    moving = PumpUntil([&] { return ScreenPositionOf(w.GetNativeId(), x, y) && x != 100; }, 100);
  }
  ASSERT_EQ(Xdotool({"mousemove", std::to_string(fromX + dx), std::to_string(fromY + dy)}), 0);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPositionOf(w.GetNativeId(), x, y) && x == 100 + dx && y == 100 + dy; }, 10000))
      << "the window is at " << x << "," << y;
  ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(PumpUntil([&] { return w.GetWindowPos().x == 100 + dx && w.GetWindowPos().y == 100 + dy; }))
      << "the window follows its position at " << w.GetWindowPos().x << "," << w.GetWindowPos().y;
  EXPECT_TRUE(w.closes.empty());
  EXPECT_EQ(x11::CancelledMoves(), cancelled) << "the window manager had the release: nothing to cancel";

  ASSERT_TRUE(ClickOnScreen(CentreOnScreen(w, L"closebtn")));
  EXPECT_TRUE(PumpUntil([&] { return !WindowRegistry::IsAlive(hwnd); }, 10000)) << "the close button took no click";
  w.DestroyWindow();
}

// Centred on an owner near an edge, a dialog is moved onto the screen, as little as needed; one
// larger than the screen keeps its top-left corner (its caption) on it.
TEST_F(OnDisplay, ACentredDialogLiesOnTheScreenWhereverItsOwnerIs) {
  // The owner is 400x300; the dialog 580x544, centred on it 90 to the left and 122 above.
  const struct { const wchar_t* dialog; int ownerX, ownerY, x, y; } cases[] = {
      {L"work.xml", 300, 200, 210, 78},    // in the middle: centred
      {L"work.xml", 300, 0, 210, 0},       // at the top edge
      {L"work.xml", 300, 468, 210, 224},   // at the bottom edge
      {L"work.xml", 0, 200, 0, 78},        // at the left edge
      {L"work.xml", 624, 200, 444, 78},    // at the right edge
      {L"work.xml", 0, 0, 0, 0},           // top left corner
      {L"work.xml", 624, 468, 444, 224},   // bottom right corner
      {L"huge.xml", 624, 468, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ownerX << "," << c.ownerY);
    RecordingWindow owner(L"owner.xml");
    ASSERT_TRUE(owner.Open());
    ASSERT_TRUE(ShowAt(owner, c.ownerX, c.ownerY));
    RecordingWindow dlg(c.dialog);
    ASSERT_TRUE(dlg.Open(owner.GetHWND()));
    dlg.CenterWindow();
    EXPECT_EQ(dlg.GetWindowPos().x, c.x);
    EXPECT_EQ(dlg.GetWindowPos().y, c.y);
    dlg.ShowWindow();
    int x = 0, y = 0;
    EXPECT_TRUE(PumpUntil([&] { return ScreenPositionOf(dlg.GetNativeId(), x, y) && x == c.x && y == c.y; }))
        << "on the screen at " << x << "," << y;
    if (c.dialog == std::wstring(L"work.xml")) {
      EXPECT_LE(x + dlg.GetClientSize().cx, kScreenWidth);
      EXPECT_LE(y + dlg.GetClientSize().cy, kScreenHeight);
    }
    dlg.DestroyWindow();
    owner.DestroyWindow();
  }
}

// Touchpad taps and remote consoles send press and release together, and a busy program reads an
// ordinary click late: the window manager must never be left moving the window after the button
// came up (it would follow the pointer until the next click). A press held without moving is no
// drag either.
TEST_F(OnDisplay, AClickOnTheCaptionLeavesTheWindowWhereItIs) {
  RecordingWindow w(L"captioned.xml");
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(ShowAt(w, 100, 100));
  const POINT caption{100 + 20, 100 + 16}, away{100 + 20 + 140, 100 + 16 + 90};
  const struct { const char* name; bool readLate; std::function<bool()> click; } cases[] = {
      {"a click read at once", false, [&] { return Xdotool({"mousemove", At(caption)[0], At(caption)[1], "click", "1"}) == 0; }},
      {"a double click read at once", false,
       [&] { return Xdotool({"mousemove", At(caption)[0], At(caption)[1], "click", "--repeat", "2", "1"}) == 0; }},
      {"a click read 300 ms late", true,
       [&] {
         const bool down = Xdotool({"mousemove", At(caption)[0], At(caption)[1], "mousedown", "1"}) == 0;
         Pause(120);
         return down && Xdotool({"mouseup", "1"}) == 0;
       }},
      {"a press held 150 ms, read at once", false,
       [&] {
         const bool down = Xdotool({"mousemove", At(caption)[0], At(caption)[1], "mousedown", "1"}) == 0;
         Pause(150);
         return down && Xdotool({"mouseup", "1"}) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readLate) {
      ASSERT_TRUE(c.click());
      Pause(180);
    } else {
      ASSERT_TRUE(WhilePumping(c.click));
    }
    ExpectStillAt100AfterAGlide(w, caption, away);
  }
  // The caption's clicks cost no click elsewhere.
  ExpectTheOkButtonsClickActs(w);
  w.DestroyWindow();
}

// A busy window manager takes a move over late: when the drag's release reaches the window before
// its grab, the window manager never sees one and would move the window with the pointer until the
// next click. Held still (stopped) from after the press until after the release, it is certainly
// late; the move is cancelled, once, and the window stays where it was.
TEST_F(OnDisplay, ADragReleasedBeforeTheWindowManagerTookItOverLeavesTheWindowWhereItIs) {
  RecordingWindow w(L"captioned.xml");
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(ShowAt(w, 100, 100));
  const POINT caption{100 + 20, 100 + 16}, dragged{caption.x + 20, caption.y + 10},
      away{caption.x + 160, caption.y + 100};
  const std::uint64_t cancelled = x11::CancelledMoves();
  ASSERT_TRUE(
      WhilePumping([&] { return Xdotool({"mousemove", At(caption)[0], At(caption)[1], "mousedown", "1"}) == 0; }));
  ASSERT_TRUE(PumpUntil([] { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; }))
      << "the press did not reach the window";
  {
    testsupport::XSession::WindowManagerHeld held(XServer::Session());
    ASSERT_TRUE(held.Held());
    ASSERT_TRUE(WhilePumping([&] { return Glide(caption, dragged, 2); }));
    // Handed over: the toolkit queued SDL a release of its own.
    ASSERT_TRUE(PumpUntil([] { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) == 0; }))
        << "the drag was not handed to the window manager";
    ASSERT_TRUE(WhilePumping([&] { return Xdotool({"mouseup", "1"}) == 0; }));
    PumpUntil([&] { return x11::CancelledMoves() != cancelled; }, 2000);
  }
  PumpUntil([] { return false; }, 300);  // the window manager reads what it was sent meanwhile
  ExpectStillAt100AfterAGlide(w, dragged, away);
  EXPECT_EQ(x11::CancelledMoves(), cancelled + 1);
  ExpectTheOkButtonsClickActs(w);
  w.DestroyWindow();
}

// A press on the window a modal one blocks raises the modal window, which takes the focus while the
// button is still down; wherever that press is released, the modal window's first click acts, and
// the blocked window does not move.
TEST_F(OnDisplay, AfterAPressOnABlockedWindowTheModalWindowsFirstClickActs) {
  constexpr int kOwnerX = 300, kOwnerY = 200;
  const struct { const char* name; POINT press, release; } cases[] = {
      {"caption, released on the desktop", {kOwnerX + 20, kOwnerY + 16}, {kOwnerX - 200, kOwnerY + 16}},
      {"body, released on the desktop", {kOwnerX + 20, kOwnerY + 260}, {kOwnerX - 200, kOwnerY + 400}},
      {"caption, released on the blocked window", {kOwnerX + 20, kOwnerY + 16}, {kOwnerX + 60, kOwnerY + 270}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow owner(L"captioned.xml");
    ASSERT_TRUE(owner.Open());
    ASSERT_TRUE(ShowAt(owner, kOwnerX, kOwnerY));
    RecordingWindow dlg(L"dlg.xml");
    ASSERT_TRUE(dlg.Open(owner.GetHWND()));
    dlg.CenterWindow();
    const POINT ok = CentreOnScreen(dlg, L"ok");
    constexpr UINT kClicked = 7, kTimedOut = 2;
    dlg.onNotify = [&](TNotifyUI& m) {
      if (m.sType == L"click" && m.pSender && m.pSender->GetName() == L"ok") dlg.Close(kClicked);
    };
    std::atomic<bool> closed{false};
    const HWND dlgHwnd = dlg.GetHWND();
    std::thread input([&] {
      Pause(500);  // the modal window is up and has the focus
      Xdotool({"mousemove", At(c.press)[0], At(c.press)[1], "mousedown", "1"});
      Pause(300);  // the press raised the modal window
      Glide(c.press, c.release);
      Xdotool({"mouseup", "1"});
      Pause(300);
      Glide(c.release, ok);
      Xdotool({"click", "1"});
      for (int i = 0; i < 100 && !closed; ++i) Pause(50);
      if (!closed) PostMessage(dlgHwnd, WM_CLOSE, kTimedOut, 0);  // dropped once the window is gone
    });
    const UINT code = dlg.ShowModal();
    closed = true;
    input.join();
    EXPECT_EQ(code, kClicked) << "the first click on the modal window was lost";
    int x = 0, y = 0;
    EXPECT_TRUE(ScreenPositionOf(owner.GetNativeId(), x, y) && x == kOwnerX && y == kOwnerY) << "the blocked window moved to " << x << "," << y;
    owner.DestroyWindow();
  }
}
