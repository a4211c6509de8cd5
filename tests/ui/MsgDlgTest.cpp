// The message box: its looks by type, its answer for every way of closing it, also when a worker
// thread asks (the box then opens over the topmost window), and its texts after a language switch.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"
#include "ui/MsgDlg.h"

namespace {

using toolkit::TestDriver;
using ui::MsgDlg;
using ui::MsgDlgType;

// The five ways a test can close a box. Cancel is used only with Question, the one type whose
// cancel button is visible.
enum class Answer { Ok, Cancel, CloseButton, Escape, CloseMessage };

// Answers every message box that opens from inside its own modal loop.
void AnswerWith(Answer answer) {
  // The hook stays set until the next call or TearDown, so every box shown in between gets the
  // same answer. The action is posted so that the box's own modal loop runs it after the hook
  // returns.
  MsgDlg::SetShownHookForTesting([answer](MsgDlg& box) {
    // The box is captured by reference. This relies on the box still existing when the task runs,
    // which it does inside its modal loop before ShowMsgDlg returns.
    toolkit::PostTask([&box, answer] {
      switch (answer) {
        case Answer::Ok: TestDriver::Click(box, L"OKButton"); break;
        case Answer::Cancel: TestDriver::Click(box, L"CannelButton"); break;
        case Answer::CloseButton: TestDriver::Click(box, L"closebtn"); break;
        case Answer::Escape: TestDriver::Key(box, toolkit::VK_ESCAPE); break;
        // Posting WM_CLOSE takes a different path from clicking closebtn, and both must give 0.
        case Answer::CloseMessage: box.PostMessage(toolkit::WM_CLOSE, 0, 0); break;
      }
    });
  });
}

// The skin and English texts are loaded first so that ids resolve to English strings, for example
// "Sync failed" for ids_synchronization_failure.
class MsgDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uitest::EnsureSkin());
    ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  }
  // The hook is cleared so that a hook capturing locals of a finished test never fires for a later
  // box.
  void TearDown() override { MsgDlg::SetShownHookForTesting(nullptr); }
};

// Only Ok gives 1. Every other way of closing gives 0, for each type.
TEST_F(MsgDlgTest, ReturnsOneOnlyForOkForEveryTypeAndEveryWayOfClosing) {
  const struct { MsgDlgType type; Answer answer; int expected; } cases[] = {
      {MsgDlgType::Info, Answer::Ok, 1},          {MsgDlgType::Info, Answer::CloseButton, 0},
      {MsgDlgType::Info, Answer::Escape, 0},      {MsgDlgType::Info, Answer::CloseMessage, 0},
      {MsgDlgType::Error, Answer::Ok, 1},         {MsgDlgType::Error, Answer::CloseButton, 0},
      {MsgDlgType::Error, Answer::Escape, 0},     {MsgDlgType::Error, Answer::CloseMessage, 0},
      {MsgDlgType::Question, Answer::Ok, 1},      {MsgDlgType::Question, Answer::Cancel, 0},
      {MsgDlgType::Question, Answer::CloseButton, 0}, {MsgDlgType::Question, Answer::Escape, 0},
      {MsgDlgType::Question, Answer::CloseMessage, 0}};
  for (const auto& c : cases) {
    AnswerWith(c.answer);
    // ShowMsgDlg blocks until the posted answer closes the box, then returns its result.
    EXPECT_EQ(ui::ShowMsgDlg(nullptr, c.type, L"ids_remind", L"ids_please_try_again"), c.expected)
        << "type " << static_cast<int>(c.type) << " answer " << static_cast<int>(c.answer);
  }
}

// The default button (OK) has the focus, marked, when the box opens: Enter or Space answers it
// at once, Escape cancels, and Tab reaches Cancel. Keys go in as SDL key events; a box the keys
// did not answer is closed with code 7 once they are through.
TEST_F(MsgDlgTest, KeysAnswerTheBoxFromTheMomentItOpens) {
  using toolkit::VK_ESCAPE, toolkit::VK_RETURN, toolkit::VK_SPACE, toolkit::VK_TAB;
  // In the last case, Tab moves the focus from OK to Cancel, so Return answers Cancel and gives 0.
  const struct { MsgDlgType type; std::vector<toolkit::WPARAM> keys; int expected; } cases[] = {
      {MsgDlgType::Info, {VK_RETURN}, 1},          {MsgDlgType::Info, {VK_SPACE}, 1},
      {MsgDlgType::Info, {VK_ESCAPE}, 0},          {MsgDlgType::Error, {VK_RETURN}, 1},
      {MsgDlgType::Error, {VK_ESCAPE}, 0},         {MsgDlgType::Question, {VK_RETURN}, 1},
      {MsgDlgType::Question, {VK_SPACE}, 1},       {MsgDlgType::Question, {VK_ESCAPE}, 0},
      {MsgDlgType::Question, {VK_TAB, VK_RETURN}, 0}};
  for (const auto& c : cases) {
    // delivered starts true and is ANDed with each key's result, so a single undelivered key turns
    // it false.
    bool okMarked = false, delivered = true;
    MsgDlg::SetShownHookForTesting([&](MsgDlg& box) {
      auto& pm = box.GetPaintManager();
      // This is read in the hook, before any key goes in, to show that OK carries the focus mark
      // from the moment the box opens.
      okMarked = pm.IsFocusShown(pm.FindControl(L"OKButton"));
      toolkit::PostTask([&box, &c, &delivered] {
        const toolkit::HWND hwnd = box.GetHWND();
        for (toolkit::WPARAM key : c.keys) delivered = TestDriver::PressKey(box, key) && delivered;
        // hwnd is taken before the keys because they may close the box. If the keys left it open,
        // the result 7 fails the comparison, since every expected value is 0 or 1.
        toolkit::PostMessage(hwnd, toolkit::WM_CLOSE, 7, 0);  // dropped when the keys closed it
      });
    });
    const int result = ui::ShowMsgDlg(nullptr, c.type, L"ids_remind", L"ids_please_try_again");
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(okMarked) << "type " << static_cast<int>(c.type);
    EXPECT_EQ(result, c.expected) << "type " << static_cast<int>(c.type) << ", first key " << c.keys[0];
  }
}

TEST_F(MsgDlgTest, LookFollowsTheType) {
  struct Seen { toolkit::Color title = 0; std::wstring icon; bool cancelVisible = false; };
  for (MsgDlgType type : {MsgDlgType::Info, MsgDlgType::Error, MsgDlgType::Question}) {
    Seen seen;
    MsgDlg::SetShownHookForTesting([&seen](MsgDlg& box) {
      auto& pm = box.GetPaintManager();
      seen.title = pm.FindControl(L"TitleBar")->GetBkColor();
      seen.icon = pm.FindControl(L"NoticeImage")->GetBkImage();
      seen.cancelVisible = pm.FindControl(L"CannelButton")->IsVisible();
      // Closing with 1 lets ShowMsgDlg return. Its result is not checked here.
      toolkit::PostTask([&box] { box.Close(1); });
    });
    ui::ShowMsgDlg(nullptr, type, L"ids_remind", L"");
    const bool error = type == MsgDlgType::Error;
    // Only Error has its own title colour and icon. Info and Question share the other ones.
    EXPECT_EQ(seen.title, error ? 0xFFFB471Eu : 0xFF007FFAu);
    EXPECT_NE(seen.icon.find(error ? L"notice_error_image.png" : L"notice_ok_image.png"), std::wstring::npos);
    EXPECT_EQ(seen.cancelVisible, type == MsgDlgType::Question);
  }
}

TEST_F(MsgDlgTest, ShowsTheTextsOfItsIdsAndAnEmptyDetailWhenNoneIsGiven) {
  std::wstring message, detail, title;
  MsgDlg::SetShownHookForTesting([&](MsgDlg& box) {
    auto& pm = box.GetPaintManager();
    message = pm.FindControl(L"MsgLabel")->GetText();
    detail = pm.FindControl(L"DetailEdit")->GetText();
    toolkit::PostTask([&box] { box.Close(1); });
  });
  ui::ShowMsgDlg(nullptr, MsgDlgType::Error, L"ids_synchronization_failure", L"ids_please_try_again");
  EXPECT_EQ(message, L"Sync failed");
  EXPECT_EQ(detail, L"Please try again");
  // A null detail and an empty one must both show empty text. detail is reset to "x" each round so
  // that a value left from an earlier box cannot pass.
  for (const wchar_t* none : {static_cast<const wchar_t*>(nullptr), L""}) {
    detail = L"x";
    ui::ShowMsgDlg(nullptr, MsgDlgType::Info, L"ids_remind", none);
    EXPECT_EQ(detail, L"");
  }
}

TEST_F(MsgDlgTest, AfterALanguageSwitchShowsTheNewLanguage) {
  std::wstring message;
  MsgDlg::SetShownHookForTesting([&](MsgDlg& box) {
    message = box.GetPaintManager().FindControl(L"MsgLabel")->GetText();
    toolkit::PostTask([&box] { box.Close(1); });
  });
  // A skin window is needed as the window SwitchLanguage updates and as the box's parent.
  uitest::SkinWindow main(L"UIMainDlg.xml");
  ASSERT_TRUE(main.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  ASSERT_TRUE(ui::SwitchLanguage(ui::kLangSimplifiedChinese, &main));
  ui::ShowMsgDlg(main.GetHWND(), MsgDlgType::Info, L"ids_synchronization_failure", L"");
  EXPECT_EQ(message, L"同步失败");
  ASSERT_TRUE(ui::SwitchLanguage(ui::kLangEnglish, &main));
  ui::ShowMsgDlg(main.GetHWND(), MsgDlgType::Info, L"ids_synchronization_failure", L"");
  EXPECT_EQ(message, L"Sync failed");
  main.Close(0);
  // The predicate is never true, so this just runs the loop for 50 ms to let the close be
  // processed.
  uitest::RunUntil([] { return false; }, 50);
}

TEST_F(MsgDlgTest, AWorkerThreadGetsTheAnswerFromABoxOnTheUserInterfaceThread) {
  for (Answer answer : {Answer::Ok, Answer::Cancel, Answer::CloseButton}) {
    bool shownOnUiThread = false;
    MsgDlg::SetShownHookForTesting([&, answer](MsgDlg& box) {
      shownOnUiThread = toolkit::IsUiThread();
      toolkit::PostTask([&box, answer] {
        TestDriver::Click(box, answer == Answer::Ok ? L"OKButton"
                                : answer == Answer::Cancel ? L"CannelButton" : L"closebtn");
      });
    });
    // -1 means no answer yet, since the box only yields 0 or 1.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = ui::ShowMsgDlg(nullptr, MsgDlgType::Question, L"ids_cancel_the_operation", L""); });
    // The box is shown on the UI thread, as shownOnUiThread checks. So this thread must pump the
    // loop while it waits, or the worker would never get its answer.
    const bool answered = uitest::RunUntil([&] { return result.load() != -1; }, 10000);
    if (!answered) {
      worker.detach();  // the box never answered: fail without waiting for ever
      FAIL() << "the worker's message box was not answered";
    }
    worker.join();
    EXPECT_TRUE(shownOnUiThread);
    EXPECT_EQ(result.load(), answer == Answer::Ok ? 1 : 0);
  }
}

// The engine asks from its task thread without knowing which window is open: the box belongs
// over the topmost one (the work dialog, its opener hidden), modal over it and centred on it.
TEST_F(MsgDlgTest, ABoxAWorkerAsksForBelongsOverTheTopmostWindow) {
  uitest::SkinWindow main(L"UIMainDlg.xml");
  ASSERT_TRUE(main.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  uitest::SkinWindow work(L"UIWorkDlg.xml");
  ASSERT_TRUE(work.Create(main.GetHWND(), ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  // A fixed position makes the expected box centre known: 100 plus half the width, and 80 plus
  // half the height.
  work.MoveWindow(100, 80);
  const toolkit::HWND workHwnd = work.GetHWND();
  toolkit::HWND owner = nullptr;
  bool workBlocked = false;
  toolkit::POINT boxCentre{0, 0};
  MsgDlg::SetShownHookForTesting([&](MsgDlg& box) {
    // These are posted again so the checks run inside the box's modal loop, while work should be
    // disabled under it.
    toolkit::PostTask([&] {  // the box's modal loop runs
      owner = box.GetOwner();
      workBlocked = !work.IsWindowEnabled();
      boxCentre = {box.GetWindowPos().x + box.GetClientSize().cx / 2, box.GetWindowPos().y + box.GetClientSize().cy / 2};
      box.Close(1);
      // Closing work ends its ShowModal below, which lets the test thread go on.
      work.Close(1);
    });
  });
  std::atomic<int> result{-1};
  std::thread worker;
  // This is posted so that main hides and the worker starts only once work's modal loop is
  // running. The worker passes no parent, so the box must find work as the topmost window on its
  // own.
  toolkit::PostTask([&] {
    main.ShowWindow(false);  // the opener hides while the work dialog runs
    worker = std::thread([&] { result = ui::ShowMsgDlg(nullptr, MsgDlgType::Error, L"ids_check_failed", L""); });
  });
  work.ShowModal();
  // The box has already answered inside work's modal loop. This waits for the worker to store the
  // result.
  const bool answered = uitest::RunUntil([&] { return result.load() != -1; }, 10000);
  if (!answered) {
    worker.detach();
    FAIL() << "the worker's message box was not answered";
  }
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(owner, workHwnd);
  EXPECT_TRUE(workBlocked);
  // The tolerance of 1 allows for rounding when sizes are halved.
  EXPECT_NEAR(boxCentre.x, 100 + work.GetClientSize().cx / 2, 1);
  EXPECT_NEAR(boxCentre.y, 80 + work.GetClientSize().cy / 2, 1);
  // main was hidden and is never shown again, so it is destroyed directly.
  main.DestroyWindow();
}

}  // namespace
