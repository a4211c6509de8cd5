// Windows and the message loop: modal results, refused closes and their origin, Escape, the
// disabled owner and its modal window raised by a click, posts and sends across threads (also
// during nested modal loops), posts to closed windows, timers inside modal loops, an idle loop
// woken by a post, drawing once per frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <algorithm>

#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kDialog =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"300,200\" caption=\"0,0,0,32\"><VerticalLayout>"
    "<HorizontalLayout height=\"32\"><Label name=\"title\" text=\"t\"/>"
    "<Button name=\"closebtn\" width=\"32\"/></HorizontalLayout>"
    "<Label name=\"tick\" text=\"0\"/>"
    "<Button name=\"ok\" height=\"30\" text=\"ok\"/>"
    "</VerticalLayout></Window>";

class Windows : public ::testing::Test {
 protected:
  void SetUp() override { InstallSkin({{"dlg.xml", kDialog}}); }
};

// Runs fn on the loop once the current modal loop has started.
void Later(std::function<void()> fn) { PostTask(std::move(fn)); }

}  // namespace

TEST_F(Windows, ModalReturnsTheCodeOfItsCloseAndTheFirstCloseWins) {
  RecordingWindow owner(L"dlg.xml");
  ASSERT_TRUE(owner.Open());
  owner.ShowWindow();
  RecordingWindow dlg(L"dlg.xml");
  ASSERT_TRUE(dlg.Open(owner.GetHWND()));
  bool ownerDisabled = false;
  Later([&] {
    ownerDisabled = !owner.IsWindowEnabled();
    dlg.Close(7);
    dlg.Close(3);
  });
  EXPECT_EQ(dlg.ShowModal(), 7u);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_FALSE(IsWindow(dlg.GetHWND()));
  owner.DestroyWindow();
}

TEST_F(Windows, CloseButtonClosesWithOkAndEscapeIsAUserClose) {
  RecordingWindow a(L"dlg.xml");
  ASSERT_TRUE(a.Open());
  Later([&] { TestDriver::Click(a, L"closebtn"); });
  EXPECT_EQ(a.ShowModal(), IDOK);
  RecordingWindow b(L"dlg.xml");
  ASSERT_TRUE(b.Open());
  Later([&] { TestDriver::Key(b, VK_ESCAPE); });
  EXPECT_EQ(b.ShowModal(), 0u);
  ASSERT_EQ(b.closes.size(), 1u);
  EXPECT_EQ(b.closes[0], (std::pair<WPARAM, LPARAM>{0, 0}));
}

TEST_F(Windows, AWindowMayRefuseAUserCloseButNotAForcedOne) {
  RecordingWindow dlg(L"dlg.xml");
  ASSERT_TRUE(dlg.Open());
  dlg.onClose = [](UINT, WPARAM, LPARAM l) { return l == 0; };  // refuse closes by the user
  Later([&] {
    dlg.PostMessage(WM_CLOSE, 0, 0);
    Later([&] {
      EXPECT_TRUE(IsWindow(dlg.GetHWND()));
      dlg.PostMessage(WM_CLOSE, 5, 1);
    });
  });
  EXPECT_EQ(dlg.ShowModal(), 5u);
  EXPECT_EQ(dlg.closes, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}, {5, 1}}));
}

TEST_F(Windows, ModalLoopsNestInsideHandlersAndTheOwnerTakesNoInput) {
  RecordingWindow outer(L"dlg.xml");
  ASSERT_TRUE(outer.Open());
  RecordingWindow inner(L"dlg.xml");
  UINT innerResult = 99;
  int outerClicks = 0;
  outer.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != L"click" || msg.pSender->GetName() != L"ok") return;
    if (++outerClicks > 1) return;
    inner.Open(outer.GetHWND());
    Later([&] {
      TestDriver::Click(outer, L"ok");  // ignored: the owner is disabled while the child runs
      TestDriver::Click(inner, L"ok");
      inner.Close(2);
    });
    innerResult = inner.ShowModal();
    outer.Close(1);
  };
  Later([&] { TestDriver::Click(outer, L"ok"); });
  EXPECT_EQ(outer.ShowModal(), 1u);
  EXPECT_EQ(innerResult, 2u);
  EXPECT_EQ(outerClicks, 1);
}

TEST_F(Windows, WorkerSendIsServedWhileANestedModalLoopRuns) {
  RecordingWindow main(L"dlg.xml");
  ASSERT_TRUE(main.Open());
  RecordingWindow box(L"dlg.xml");
  std::atomic<LRESULT> sendResult{-1};
  std::thread worker;
  main.onMessage = [&](UINT msg, WPARAM, LPARAM) {
    if (msg != WM_USER + 10) return;
    // A handler of a cross-thread send opens a modal box; a second send must still be served.
    box.Open(main.GetHWND());
    Later([&] {
      std::thread second([&] { sendResult = SendMessage(main.GetHWND(), WM_USER + 11, 41, 0); });
      second.detach();
    });
    box.onMessage = nullptr;
    std::thread([&] {
      for (int i = 0; i < 500 && sendResult.load() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PostMessage(box.GetHWND(), WM_CLOSE, 0, 0);
    }).detach();
    box.ShowModal();
  };
  std::atomic<LRESULT> first{-1};
  worker = std::thread([&] {
    first = SendMessage(main.GetHWND(), WM_USER + 10, 9, 0);
    PostMessage(main.GetHWND(), WM_CLOSE, 0, 0);
  });
  main.ShowModal();
  worker.join();
  EXPECT_EQ(sendResult.load(), 42);  // served inside the nested loop: wParam + 1
  EXPECT_EQ(first.load(), 10);
  EXPECT_EQ(main.messages, (std::vector<UINT>{WM_USER + 10, WM_USER + 11}));
}

TEST_F(Windows, PostsAreFifoAndDroppedForClosedWindows) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  HWND hwnd = w.GetHWND();
  std::thread poster([hwnd] {
    for (UINT i = 0; i < 20; ++i) PostMessage(hwnd, WM_USER + 100 + i, 0, 0);
  });
  poster.join();
  TestDriver::RunUntilIdle();
  ASSERT_EQ(w.messages.size(), 20u);
  for (UINT i = 0; i < 20; ++i) EXPECT_EQ(w.messages[i], WM_USER + 100 + i);
  PostMessage(hwnd, WM_USER + 1, 0, 0);  // queued, then the window goes away
  w.DestroyWindow();
  w.messages.clear();
  EXPECT_FALSE(PostMessage(hwnd, WM_USER + 2, 0, 0));
  TestDriver::RunUntilIdle();
  EXPECT_TRUE(w.messages.empty());
  // A send to a closed window returns at once, from any thread.
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    SendMessage(hwnd, WM_USER + 3, 0, 0);
    returned = true;
  });
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(Windows, SenderWaitingOnAWindowThatClosesIsReleased) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  HWND hwnd = w.GetHWND();
  w.onMessage = [&](UINT msg, WPARAM, LPARAM) {
    if (msg == WM_USER + 1) w.DestroyWindow();  // the send behind this one is still queued
  };
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessage(hwnd, WM_USER + 2, 5, 0); });
  for (int i = 0; i < 200 && !Dispatcher::HasPendingWork(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TestDriver::RunUntilIdle();
  sender.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(w.messages, std::vector<UINT>{WM_USER + 1});
}

TEST_F(Windows, TimersFireInsideModalLoopsAndStopWhenRemoved) {
  RecordingWindow main(L"dlg.xml");
  ASSERT_TRUE(main.Open());
  int ticks = 0;
  main.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == L"timer" && msg.wParam == 3) ++ticks;
  };
  main.GetPaintManager().SetTimer(TestDriver::Find(main, L"tick"), 3, 20);
  RecordingWindow modal(L"dlg.xml");
  ASSERT_TRUE(modal.Open(main.GetHWND()));
  int ticksInModal = 0;
  int modalTicks = 0;
  // The modal dialog polls until the owner's timer has fired three times inside its loop; the
  // bound (250 polls of 20 ms) only keeps a broken timer from hanging the test.
  modal.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != L"timer") return;
    ++modalTicks;
    if (ticks >= 3 || modalTicks >= 250) {
      ticksInModal = ticks;
      modal.GetPaintManager().RemoveAllTimers();
      modal.Close(1);
    }
  };
  modal.GetPaintManager().SetTimer(TestDriver::Find(modal, L"tick"), 1, 20);
  EXPECT_EQ(modal.ShowModal(), 1u);
  EXPECT_GE(ticksInModal, 3);  // the owner's 20 ms timer kept firing inside the modal loop
  main.GetPaintManager().RemoveAllTimers();
  int stopped = ticks;
  TestDriver::RunFor(80);
  EXPECT_EQ(ticks, stopped);
  // A timer whose control is destroyed is gone too.
  auto* label = new CLabelUI();
  static_cast<CContainerUI*>(main.GetPaintManager().GetRoot())->Add(label);
  main.GetPaintManager().SetTimer(label, 9, 5);
  static_cast<CContainerUI*>(main.GetPaintManager().GetRoot())->Remove(label);
  TestDriver::RunFor(30);
  EXPECT_EQ(std::count(main.events.begin(), main.events.end(), L"timer:"), 0);
  main.DestroyWindow();
}

TEST_F(Windows, RunOnUiThreadWaitsForTheResult) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  std::wstring seen;
  std::thread worker([&] {
    RunOnUiThread([&] { seen = TestDriver::Text(w, L"tick") + (IsUiThread() ? L"@ui" : L"@worker"); });
    PostMessage(w.GetHWND(), WM_CLOSE, 0, 0);
  });
  w.ShowModal();
  worker.join();
  EXPECT_EQ(seen, L"0@ui");
}

TEST_F(Windows, CreatingAWindowOffTheUserInterfaceThreadIsRefused) {
  RecordingWindow bound(L"dlg.xml");
  ASSERT_TRUE(bound.Open());  // binds this thread as the user-interface thread
  HWND made = reinterpret_cast<HWND>(1);
  std::thread other([&] {
    RecordingWindow w(L"dlg.xml");
    made = w.Open();
  });
  other.join();
  EXPECT_EQ(made, nullptr);
  bound.DestroyWindow();
}

TEST_F(Windows, EscapeClosesDialogsButNeverTheMainWindow) {
  RecordingWindow main(L"dlg.xml");
  ASSERT_TRUE(main.Open());
  main.ShowWindow();
  TestDriver::Key(main, VK_ESCAPE);
  TestDriver::RunUntilIdle(200);
  EXPECT_TRUE(IsWindow(main.GetHWND()));  // a window of its own, not modal: the program's main window
  EXPECT_TRUE(main.closes.empty());
  RecordingWindow owned(L"dlg.xml");
  ASSERT_TRUE(owned.Open(main.GetHWND()));
  owned.ShowWindow();
  TestDriver::Key(owned, VK_ESCAPE);
  TestDriver::RunUntilIdle(200);
  EXPECT_FALSE(IsWindow(owned.GetHWND()));
  main.DestroyWindow();
}

TEST_F(Windows, AClickOnABlockedOwnerRaisesItsModalWindow) {
  RecordingWindow owner(L"dlg.xml");
  ASSERT_TRUE(owner.Open());
  owner.ShowWindow();
  RecordingWindow dlg(L"dlg.xml");
  RecordingWindow box(L"dlg.xml");
  ASSERT_TRUE(dlg.Open(owner.GetHWND()));
  std::uint32_t raisedByDlgClick = 0, raisedByOwnerClick = 0, boxId = 0;
  Later([&] {
    ASSERT_TRUE(box.Open(dlg.GetHWND()));
    boxId = box.GetNativeId();
    Later([&] {
      Backend::RaiseNativeWindow(owner.GetNativeId());
      TestDriver::Click(dlg, L"ok");  // blocked by the box: the box comes to the front
      raisedByDlgClick = Backend::LastRaisedNativeWindow();
      Backend::RaiseNativeWindow(dlg.GetNativeId());
      TestDriver::Click(owner, L"ok");  // blocked by both: the innermost, the box, comes up
      raisedByOwnerClick = Backend::LastRaisedNativeWindow();
      box.Close(1);
      Later([&] { dlg.Close(1); });
    });
    box.ShowModal();
  });
  dlg.ShowModal();
  ASSERT_NE(boxId, 0u);
  EXPECT_EQ(raisedByDlgClick, boxId);
  EXPECT_EQ(raisedByOwnerClick, boxId);
  EXPECT_EQ(std::count(owner.events.begin(), owner.events.end(), L"click:ok"), 0);  // still blocked
  owner.DestroyWindow();
}

TEST_F(Windows, ABurstOfChangesIsDrawnOncePerFrameAndBeforeAModalLoop) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  w.ShowWindow();
  TestDriver::RunUntilIdle(200);
  CControlUI* tick = TestDriver::Find(w, L"tick");
  // A worker sends 300 changes back to back through the blocking send.
  constexpr int kChanges = 300;
  w.onMessage = [&](UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_USER + 1) tick->SetText(std::to_wstring(wp));
  };
  const std::uint64_t before = Backend::PresentedFrames();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kChanges; ++i) SendMessage(w.GetHWND(), WM_USER + 1, static_cast<WPARAM>(i), 0);
    done = true;
  });
  for (int i = 0; i < 2000 && !done; ++i) Dispatcher::PumpOnce(5);
  worker.join();
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t frames = Backend::PresentedFrames() - before;
  EXPECT_LE(frames, static_cast<std::uint64_t>(elapsedMs / 16 + 2)) << elapsedMs << " ms";
  EXPECT_LT(frames, static_cast<std::uint64_t>(kChanges));

  // The last change is on screen before a modal loop starts, whatever the frame interval says.
  tick->SetText(L"last");
  RecordingWindow dlg(L"dlg.xml");
  ASSERT_TRUE(dlg.Open(w.GetHWND()));
  bool ownerDrawn = false, dlgDrawn = false;
  Later([&] {
    ownerDrawn = !w.GetPaintManager().IsDirty();
    dlgDrawn = dlg.GetPaintManager().GetSurface() != nullptr;  // (a display may ask again: exposed)
    dlg.Close(1);
  });
  dlg.ShowModal();
  EXPECT_TRUE(ownerDrawn);
  EXPECT_TRUE(dlgDrawn);
  w.DestroyWindow();
}

TEST_F(Windows, AnIdleLoopWakesForAPostFromAnotherThread) {
  RecordingWindow w(L"dlg.xml");
  ASSERT_TRUE(w.Open());
  TestDriver::RunUntilIdle(200);
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> ran{false};
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      PostTask([&] { ran = true; });
    });
    const auto start = std::chrono::steady_clock::now();
    // Nothing is due for 10 s: only the post can end this wait early.
    for (int i = 0; i < 3 && !ran; ++i) Dispatcher::PumpOnce(10000);
    const auto waited = std::chrono::steady_clock::now() - start;
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(waited, std::chrono::seconds(2));
  }
  w.DestroyWindow();
}
