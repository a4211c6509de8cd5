// Work dialog test support; see WorkDlgHarness.h.
#include "WorkDlgHarness.h"

#include "UiTestSupport.h"
#include "toolkit/TestDriver.h"
#include "toolkit/WindowRegistry.h"
#include "ui/MsgDlg.h"

namespace uitest {
namespace {

std::wstring RawOf(toolkit::WindowImplBase& window, const std::wstring& name) {
  toolkit::CControlUI* c = window.GetPaintManager().FindControl(name);
  return c ? c->GetRawText() : L"<missing>";
}

int TypeOf(toolkit::WindowImplBase& box) {
  toolkit::CPaintManagerUI& pm = box.GetPaintManager();
  toolkit::CControlUI* cancel = pm.FindControl(L"CannelButton");
  if (cancel && cancel->IsVisible()) return 2;
  toolkit::CControlUI* title = pm.FindControl(L"TitleBar");
  return title && title->GetBkColor() == 0xFFFB471Eu ? 1 : 0;
}

}  // namespace

BoxRecorder::BoxRecorder() {
  ui::MsgDlg::SetShownHookForTesting([this](ui::MsgDlg& box) {
    SeenBox seen{TypeOf(box), RawOf(box, L"MsgLabel"), RawOf(box, L"DetailEdit")};
    boxes.push_back(seen);
    int answer = 1;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    toolkit::HWND hwnd = box.GetHWND();
    toolkit::PostTask([this, hwnd, seen, answer] {
      if (beforeAnswer) beforeAnswer(seen);
      auto* window = dynamic_cast<toolkit::WindowImplBase*>(toolkit::WindowRegistry::Lookup(hwnd));
      if (window) toolkit::TestDriver::Click(*window, answer == 1 ? L"OKButton" : L"CannelButton");
    });
  });
}

BoxRecorder::~BoxRecorder() { ui::MsgDlg::SetShownHookForTesting(nullptr); }

WorkDlgHarness::WorkDlgHarness(ui::WorkDlgMode mode) {
  EnsureSkin();
  ui::WorkDlg::SetTaskStarterForTesting([this](CLogic&, int task) { startedTasks.push_back(task); });
  dlg_ = new ui::WorkDlg(static_cast<int>(mode));
  dlg_->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  dlg_->ShowWindow(true, true);
  toolkit::TestDriver::RunUntilIdle(500);
}

WorkDlgHarness::~WorkDlgHarness() {
  ui::WorkDlg::SetTaskStarterForTesting(nullptr);
  dlg_->Engine().busy = false;
  delete dlg_;  // destroys a window that is still open
  toolkit::TestDriver::RunUntilIdle(200);
}

void WorkDlgHarness::AddItem(const std::wstring& name, DataItemState state, int64_t bytes,
                             const std::wstring& version) {
  DataItem item;
  item.name = name;
  item.key = name;
  item.state = state;
  item.totalBytes = bytes;
  item.version = version;
  Engine().items.push_back(item);
}

void WorkDlgHarness::Event(int code, uintptr_t param) {
  dlg_->OnLogicEvent(code, param);
  toolkit::TestDriver::RunUntilIdle(500);
}

void WorkDlgHarness::TaskThreadEnded(int task) {
  toolkit::PostMessage(dlg_->GetHWND(), ui::WM_TASK_THREAD_ENDED, static_cast<toolkit::WPARAM>(task), 0);
  toolkit::TestDriver::RunUntilIdle(300);
}

bool WorkDlgHarness::WaitClosed(int ms) { return RunUntil([this] { return dlg_->IsClosed(); }, ms); }

toolkit::CControlUI* WorkDlgHarness::Find(const std::wstring& control) {
  return dlg_->GetPaintManager().FindControl(control);
}

std::wstring WorkDlgHarness::Raw(const std::wstring& control) { return RawOf(*dlg_, control); }

std::wstring WorkDlgHarness::UserData(const std::wstring& control) {
  toolkit::CControlUI* c = Find(control);
  return c ? c->GetUserData() : L"<missing>";
}

bool WorkDlgHarness::Visible(const std::wstring& control) {
  toolkit::CControlUI* c = Find(control);
  return c && c->IsVisible();
}

ui::CMyListContainerElementUI* WorkDlgHarness::Row(size_t i) {
  return i < dlg_->Rows().size() ? dlg_->Rows()[i] : nullptr;
}

}  // namespace uitest
