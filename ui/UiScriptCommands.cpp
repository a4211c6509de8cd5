// Commands of the end-to-end script; see UiScriptCommands.h.
#include "ui/UiScriptCommands.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/Text.h"
#include "toolkit/TestDriver.h"
#include "toolkit/WindowRegistry.h"
#include "ui/MainDlg.h"
#include "ui/MsgDlg.h"
#include "ui/PathFilterDlg.h"
#include "ui/PathSelectedDlg.h"
#include "ui/SettingDlg.h"
#include "ui/WorkDlg.h"

namespace ui {
namespace {

constexpr int kDefaultWaitMs = 30000;

int WaitMs(const std::vector<std::string>& words, size_t index) {
  if (words.size() <= index) return kDefaultWaitMs;
  return std::atoi(words[index].c_str());
}

// The newest live window of the kind (user-interface thread).
toolkit::HWND FindWindowOnUi(const std::string& kind) {
  toolkit::HWND found = nullptr;
  for (toolkit::HWND hwnd : toolkit::WindowRegistry::All()) {
    toolkit::CWindowWnd* window = toolkit::WindowRegistry::Lookup(hwnd);
    if (window == nullptr) continue;
    if ((kind == "main" && dynamic_cast<MainDlg*>(window)) ||
        (kind == "work" && dynamic_cast<WorkDlg*>(window)) ||
        (kind == "box" && dynamic_cast<MsgDlg*>(window)) ||
        (kind == "settings" && dynamic_cast<SettingDlg*>(window)) ||
        (kind == "patch" && dynamic_cast<PatchFilterDlg*>(window)) ||
        (kind == "selected" && dynamic_cast<PatchSlectedDlg*>(window))) {
      found = hwnd;
    }
  }
  return found;
}

// The dialog behind a handle, or null once it is gone (user-interface thread).
toolkit::WindowImplBase* Dialog(toolkit::HWND hwnd) {
  return dynamic_cast<toolkit::WindowImplBase*>(toolkit::WindowRegistry::Lookup(hwnd));
}

toolkit::HWND FindWindow(const std::string& kind) {
  toolkit::HWND found = nullptr;
  toolkit::RunOnUiThread([&] { found = FindWindowOnUi(kind); });
  return found;
}

// Polls `check` every 50 ms until it holds or `ms` passed.
bool WaitFor(const std::function<bool()>& check, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::wstring RawText(toolkit::HWND hwnd, const std::wstring& control) {
  std::wstring text;
  toolkit::RunOnUiThread([&] {
    auto* window = toolkit::WindowRegistry::Lookup(hwnd);
    toolkit::CPaintManagerUI* pm = window ? window->GetPaintManagerPtr() : nullptr;
    toolkit::CControlUI* c = pm ? pm->FindControl(control) : nullptr;
    if (c) text = c->GetRawText();
  });
  return text;
}

bool WriteRows(const std::string& path) {
  bool ok = false;
  toolkit::RunOnUiThread([&] {
    auto* work = dynamic_cast<WorkDlg*>(toolkit::WindowRegistry::Lookup(FindWindowOnUi("work")));
    if (work == nullptr) return;
    std::ofstream out(path, std::ios::trunc);
    for (CMyListContainerElementUI* row : work->Rows()) {
      auto raw = [](toolkit::CControlUI* c) { return c ? platform::WideToUtf8(c->GetRawText()) : ""; };
      out << raw(row->GetCheckBox()) << "\t" << raw(row->GetVersionLabel()) << "\t"
          << raw(row->GetSizeLabel()) << "\t" << raw(row->GetStateLabel()) << "\n";
    }
    ok = static_cast<bool>(out);
  });
  return ok;
}

bool Click(const std::vector<std::string>& w, std::string& why) {
  toolkit::HWND hwnd = FindWindow(w[1]);
  if (hwnd == nullptr) return why = "no window " + w[1], false;
  const std::wstring control = platform::Utf8ToWide(w[2]);
  // Posted, not awaited: a click may open a modal dialog whose loop runs inside the handler.
  toolkit::PostTask([hwnd, control] {
    if (toolkit::WindowImplBase* dialog = Dialog(hwnd)) toolkit::TestDriver::Click(*dialog, control);
  });
  return true;
}

bool ExpectBox(const std::vector<std::string>& w, std::string& why) {
  const std::wstring id = platform::Utf8ToWide(w[1]);
  const bool seen = WaitFor([&] {
    toolkit::HWND box = FindWindow("box");
    return box != nullptr && (id == L"*" || RawText(box, L"MsgLabel") == id);
  }, WaitMs(w, 2));
  if (!seen) why = "no box " + w[1];
  return seen;
}

bool ExpectText(const std::vector<std::string>& w, std::string& why) {
  const std::wstring control = platform::Utf8ToWide(w[2]);
  const std::wstring id = platform::Utf8ToWide(w[3]);
  std::wstring last;
  const bool seen = WaitFor([&] {
    toolkit::HWND hwnd = FindWindow(w[1]);
    last = hwnd ? RawText(hwnd, control) : L"";
    return last == id;
  }, WaitMs(w, 4));
  if (!seen) why = "text is \"" + platform::WideToUtf8(last) + "\"";
  return seen;
}

bool Screenshot(const std::vector<std::string>& w, std::string& why) {
  toolkit::HWND hwnd = FindWindow(w[1]);
  if (hwnd == nullptr) return why = "no window " + w[1], false;
  bool ok = false;
  toolkit::RunOnUiThread([&] {
    if (toolkit::WindowImplBase* dialog = Dialog(hwnd)) ok = toolkit::TestDriver::Screenshot(*dialog, w[2]);
  });
  if (!ok) why = "screenshot not written";
  return ok;
}

bool Language(const std::vector<std::string>& w, std::string& why) {
  toolkit::HWND hwnd = FindWindow("main");
  if (hwnd == nullptr) return why = "no main window", false;
  const int index = std::atoi(w[1].c_str());
  toolkit::PostTask([hwnd, index] {
    auto* window = toolkit::WindowRegistry::Lookup(hwnd);
    toolkit::CPaintManagerUI* pm = window ? window->GetPaintManagerPtr() : nullptr;
    auto* combo = pm ? dynamic_cast<toolkit::CComboUI*>(pm->FindControl(L"LanguageCombo")) : nullptr;
    if (combo) combo->SelectItem(index, false, true);
  });
  return true;
}

}  // namespace

bool RunUiScriptCommand(const std::vector<std::string>& w, std::string& why) {
  const std::string& name = w[0];
  const size_t n = w.size();
  if (name == "wait" && n >= 2) {
    if (WaitFor([&] { return FindWindow(w[1]) != nullptr; }, WaitMs(w, 2))) return true;
    return why = "no window " + w[1], false;
  }
  if (name == "gone" && n >= 2) {
    if (WaitFor([&] { return FindWindow(w[1]) == nullptr; }, WaitMs(w, 2))) return true;
    return why = "window " + w[1] + " still open", false;
  }
  if (name == "click" && n >= 3) return Click(w, why);
  if (name == "box" && n >= 2) return ExpectBox(w, why);
  if (name == "text" && n >= 4) return ExpectText(w, why);
  if (name == "language" && n >= 2) return Language(w, why);
  if (name == "screenshot" && n >= 3) return Screenshot(w, why);
  if (name == "rows" && n >= 2) return WriteRows(w[1]) || (why = "no work dialog", false);
  if (name == "sleep" && n >= 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(w[1].c_str())));
    return true;
  }
  if (name == "quit") {
    toolkit::HWND main = FindWindow("main");
    toolkit::PostMessage(main, toolkit::WM_CLOSE, 0, 0);
    return true;
  }
  why = "unknown or incomplete command";
  return false;
}

}  // namespace ui
