// Notifications: order and conditions of "click", "selectchanged", "textchanged", "setfocus",
// "killfocus", "itemselect"; message-map dispatch by type and name.
#include <gtest/gtest.h>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/Backend.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kForm =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"400,300\"><VerticalLayout>"
    "<CheckBox name=\"check\" height=\"24\" text=\"check\"/>"
    "<HorizontalLayout height=\"24\">"
    "  <Option name=\"none\" group=\"proxy\" selected=\"true\" text=\"none\"/>"
    "  <Option name=\"custom\" group=\"proxy\" text=\"custom\"/>"
    "</HorizontalLayout>"
    "<Edit name=\"addr\" height=\"24\"/>"
    "<Edit name=\"port\" height=\"24\" numberonly=\"true\" maxchar=\"5\"/>"
    "<Combo name=\"lang\" height=\"20\" width=\"100\">"
    "  <ListLabelElement name=\"Chinese_c\" text=\"中文(简体)\"/>"
    "  <ListLabelElement name=\"Chinese_t\" text=\"中文(繁體)\"/>"
    "  <ListLabelElement name=\"English_u\" text=\"English\" selected=\"true\"/>"
    "</Combo>"
    "<Button name=\"go\" height=\"24\" text=\"go\"/>"
    "<Button name=\"off\" height=\"24\" text=\"off\" enabled=\"false\"/>"
    "<Control/>"
    "</VerticalLayout></Window>";

class Form : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkin({{"form.xml", kForm}});
    ASSERT_TRUE(w.Open());
    w.events.clear();
  }
  void TearDown() override { w.DestroyWindow(); }
  RecordingWindow w{L"form.xml"};
};

}  // namespace

TEST_F(Form, CheckBoxSendsClickBeforeItToggles) {
  bool stateAtClick = true;
  w.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == L"click") stateAtClick = static_cast<CCheckBoxUI*>(msg.pSender)->GetCheck();
  };
  ASSERT_TRUE(TestDriver::Click(w, L"check"));
  EXPECT_FALSE(stateAtClick);
  EXPECT_TRUE(TestDriver::IsChecked(w, L"check"));
  std::vector<std::wstring> want = {L"setfocus:check", L"click:check", L"selectchanged:check"};
  EXPECT_EQ(w.events, want);
  w.events.clear();
  auto* check = dynamic_cast<CCheckBoxUI*>(TestDriver::Find(w, L"check"));
  check->SetCheck(true);  // no change, no notification
  EXPECT_TRUE(w.events.empty());
  check->SetCheck(false);  // a real change by code is reported too
  EXPECT_EQ(w.events, std::vector<std::wstring>{L"selectchanged:check"});
  w.events.clear();
  check->SetCheck(true, false);  // asked to stay quiet
  EXPECT_TRUE(w.events.empty());
}

TEST_F(Form, OptionGroupReportsOnlyRealChangesOfTheNewSelection) {
  ASSERT_TRUE(TestDriver::Click(w, L"none"));  // already selected
  EXPECT_EQ(w.events, (std::vector<std::wstring>{L"setfocus:none", L"click:none"}));
  w.events.clear();
  ASSERT_TRUE(TestDriver::Click(w, L"custom"));
  EXPECT_EQ(w.events, (std::vector<std::wstring>{L"killfocus:none", L"setfocus:custom", L"click:custom",
                                                 L"selectchanged:custom"}));
  EXPECT_TRUE(TestDriver::IsChecked(w, L"custom"));
  EXPECT_FALSE(TestDriver::IsChecked(w, L"none"));
  w.events.clear();
  dynamic_cast<COptionUI*>(TestDriver::Find(w, L"none"))->Selected(true);
  EXPECT_EQ(w.events, std::vector<std::wstring>{L"selectchanged:none"});
  EXPECT_FALSE(TestDriver::IsChecked(w, L"custom"));
}

TEST_F(Form, DisabledControlsStayQuiet) {
  ASSERT_TRUE(TestDriver::Click(w, L"off"));
  EXPECT_TRUE(w.events.empty());
  TestDriver::Find(w, L"check")->SetEnabled(false);
  TestDriver::Click(w, L"check");
  EXPECT_FALSE(TestDriver::IsChecked(w, L"check"));
  EXPECT_TRUE(w.events.empty());
}

TEST_F(Form, EditReportsUserEditsAndFocusButNotSetText) {
  ASSERT_TRUE(TestDriver::TypeText(w, L"addr", L"10.0.0.1"));
  EXPECT_EQ(TestDriver::Text(w, L"addr"), L"10.0.0.1");
  std::vector<std::wstring> want = {L"setfocus:addr"};
  for (int i = 0; i < 8; ++i) want.push_back(L"textchanged:addr");
  EXPECT_EQ(w.events, want);
  w.events.clear();
  TestDriver::Find(w, L"addr")->SetText(L"host");
  EXPECT_TRUE(w.events.empty());
  TestDriver::Key(w, VK_BACK);
  TestDriver::Key(w, VK_HOME);
  TestDriver::Key(w, VK_DELETE);
  EXPECT_EQ(TestDriver::Text(w, L"addr"), L"os");
  TestDriver::Key(w, VK_A, KEYMOD_CTRL);
  TestDriver::Key(w, VK_X, KEYMOD_CTRL);
  EXPECT_EQ(TestDriver::Text(w, L"addr"), L"");
  TestDriver::Key(w, VK_V, KEYMOD_CTRL);
  TestDriver::Key(w, VK_V, KEYMOD_CTRL);
  EXPECT_EQ(TestDriver::Text(w, L"addr"), L"osos");
  w.events.clear();
  TestDriver::Key(w, VK_TAB);  // focus moves on to the port field
  EXPECT_EQ(w.events, (std::vector<std::wstring>{L"killfocus:addr", L"setfocus:port"}));
  // Digits only, at most five.
  for (wchar_t c : std::wstring(L"8a0443999")) w.HandleMessage(WM_CHAR, c, 0);
  EXPECT_EQ(TestDriver::Text(w, L"port"), L"80443");
}

TEST_F(Form, PasswordFieldNeverCopiesItsText) {
  auto* edit = dynamic_cast<CEditUI*>(TestDriver::Find(w, L"addr"));
  edit->SetPasswordMode(true);
  ASSERT_TRUE(TestDriver::TypeText(w, L"addr", L"s3cret"));
  TestDriver::Key(w, VK_A, KEYMOD_CTRL);
  TestDriver::Key(w, VK_C, KEYMOD_CTRL);
  TestDriver::Key(w, VK_X, KEYMOD_CTRL);
  EXPECT_EQ(edit->GetText(), L"s3cret");
  EXPECT_EQ(Backend::GetClipboardText().find(L"s3cret"), std::wstring::npos);
}

TEST_F(Form, ComboSelectsFromItsDropDownAndReportsRealChanges) {
  auto* combo = dynamic_cast<CComboUI*>(TestDriver::Find(w, L"lang"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(combo->GetText(), L"English");
  ASSERT_TRUE(TestDriver::Click(w, L"lang"));  // opens the list inside the window
  EXPECT_TRUE(combo->IsDropped());
  const RECT& c = combo->GetPos();
  TestDriver::ClickAt(w, POINT{c.left + 10, c.bottom + 1 + 22 / 2});  // first item
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetText(), L"中文(简体)");
  ASSERT_FALSE(w.events.empty());
  EXPECT_EQ(w.events.back(), L"itemselect:lang");
  w.events.clear();
  combo->SelectItem(0);
  EXPECT_TRUE(w.events.empty());
  combo->SelectItem(1);
  EXPECT_EQ(w.events, std::vector<std::wstring>{L"itemselect:lang"});
  // Items added and removed in code; removing the selected one clears the selection.
  auto* item = new CListLabelElementUI();
  item->SetText(L"Oid:1 Id:2");
  combo->Add(item);
  EXPECT_EQ(combo->GetCount(), 4);
  combo->RemoveAt(1);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), L"");
  EXPECT_FALSE(combo->SelectItem(7));
  // Escape closes an open list without closing the window.
  TestDriver::Click(w, L"lang");
  TestDriver::Key(w, VK_ESCAPE);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_TRUE(w.closes.empty());
}

TEST_F(Form, FindByClassCountsExactClassNames) {
  CControlUI* root = w.GetPaintManager().GetRoot();
  CPaintManagerUI& pm = w.GetPaintManager();
  EXPECT_EQ(pm.FindSubControlByClass(root, L"ButtonUI", 0), TestDriver::Find(w, L"go"));
  EXPECT_EQ(pm.FindSubControlByClass(root, L"ButtonUI", 1), TestDriver::Find(w, L"off"));
  EXPECT_EQ(pm.FindSubControlByClass(root, L"ButtonUI", 2), nullptr);  // options and check boxes are not buttons
  EXPECT_EQ(pm.FindSubControlByClass(root, L"CheckBoxUI", 0), TestDriver::Find(w, L"check"));
  EXPECT_EQ(pm.FindSubControlByClass(root, L"OptionUI", 1), TestDriver::Find(w, L"custom"));
}

namespace {

class MappedWindow : public WindowImplBase {
 public:
  std::vector<std::wstring> calls;
  void OnClick(TNotifyUI& msg) override {
    calls.push_back(L"OnClick:" + msg.pSender->GetName());
    WindowImplBase::OnClick(msg);
  }
  void OnSelect(TNotifyUI& msg) { calls.push_back(L"OnSelect:" + msg.pSender->GetName()); }
  void OnGoOnly(TNotifyUI&) { calls.push_back(L"OnGoOnly"); }
  const NotifyMap& GetMessageMap() const override {
    static const NotifyMap map = {MapNotify(L"click", &MappedWindow::OnGoOnly, L"go"),
                                  MapNotify(L"click", &MappedWindow::OnClick),
                                  MapNotify(L"selectchanged", &MappedWindow::OnSelect)};
    return map;
  }

 protected:
  std::wstring GetSkinFile() override { return L"form.xml"; }
};

}  // namespace

TEST(MessageMap, DispatchesByTypeAndNameToOverrides) {
  InstallSkin({{"form.xml", kForm}});
  MappedWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"t", 0, 0));
  TestDriver::Click(w, L"go");
  TestDriver::Click(w, L"check");
  EXPECT_EQ(w.calls, (std::vector<std::wstring>{L"OnGoOnly", L"OnClick:check", L"OnSelect:check"}));
  w.DestroyWindow();
}

TEST_F(Form, ToolTipAppearsWhenTheMouseRestsAndGoesOnMove) {
  CControlUI* go = TestDriver::Find(w, L"go");
  go->SetResourceText(true);
  go->SetToolTip(L"ids_go_tip");
  TestDriver::Layout(w);
  w.ShowWindow();
  const RECT& r = go->GetPos();
  w.HandleMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(r.left + 2, r.top + 2));  // the pointer enters
  w.HandleMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(r.left + 5, r.top + 5));
  EXPECT_EQ(w.GetPaintManager().GetShownToolTip(), L"");
  TestDriver::RunFor(700);
  EXPECT_EQ(w.GetPaintManager().GetShownToolTip(), L"ids_go_tip");  // the id itself: no table entry
  w.HandleMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(r.left + 6, r.top + 5));
  EXPECT_EQ(w.GetPaintManager().GetShownToolTip(), L"");
}

TEST_F(Form, TypingIntoAResourceTextFieldEditsTheShownText) {
  InstallSkin({{"form.xml", kForm}, {"l.xml", "<Res><Text id=\"ids_ph\" value=\"Enter\"/></Res>"}});
  ASSERT_TRUE(CResourceManager::LoadLanguage(L"l.xml"));
  auto* edit = dynamic_cast<CEditUI*>(TestDriver::Find(w, L"addr"));
  edit->SetResourceText(true);
  edit->SetText(L"ids_ph");
  ASSERT_TRUE(TestDriver::TypeText(w, L"addr", L"!"));
  EXPECT_EQ(edit->GetText(), L"Enter!");
}
