// Screenshots of the eight windows in the three languages, from the linked skin, with sample
// content where a window is filled in code (work list rows, patch rows, message texts). The
// pictures land in the build's screenshots/skin/ folder for people to look at; the test checks
// that each was written. Focus marks: in every language, and light on the blue captions.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/Text.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"
#include "ui/MsgDlg.h"
#include "ui/MyListContainerElementUI.h"

namespace {

using toolkit::CControlUI;
using uitest::SkinWindow;

CControlUI* Make(CControlUI* c, const std::wstring& attributes, const std::wstring& text = L"") {
  c->ApplyAttributeList(attributes);
  if (!text.empty()) c->SetText(text);
  return c;
}

// A row as the work dialog builds it (the dialog's own row class): type, version, size, state,
// and on the patch row the count and the patch button after the type.
void AddWorkRow(toolkit::CListUI* list, int index, const wchar_t* type, const wchar_t* version,
                const wchar_t* size, const wchar_t* state, bool patchButton) {
  auto* row = new ui::CMyListContainerElementUI(index, type, version, size, state);
  if (patchButton) {
    row->AddCountLabel(40);
    row->GetCountLabel()->SetText(L"12/40");
    row->AddPatchButton();
  }
  list->Add(row);
}

// A patch row of the patch selection or the selected patches dialog.
void AddPatchRow(toolkit::CListUI* list, int index, bool withCheck, const wchar_t* kb, const wchar_t* name,
                 const wchar_t* description, const wchar_t* date) {
  auto* row = new toolkit::CListContainerElementUI;
  row->ApplyAttributeList(index % 2 == 0 ? L"height=\"30\" bkcolor=\"#FFF9F9F9\"" : L"height=\"30\" bkcolor=\"#FFFFFFFF\"");
  auto* cells = new toolkit::CHorizontalLayoutUI;
  row->Add(cells);
  if (withCheck) {
    auto* check = new toolkit::CCheckBoxUI;
    Make(check, L"font=\"3\" endellipsis=\"true\" width=\"120\" padding=\"5, 0, 0, 0\" textcolor=\"#FF000000\" "
                L"textpadding=\"20,2,0,0\" align=\"left\" "
                L"selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'\" "
                L"normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,16,24'\"", kb);
    check->SetCheck(index != 1, false);
    cells->Add(check);
  } else {
    cells->Add(Make(new toolkit::CLabelUI, L"width=\"136\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" align=\"center\"", kb));
  }
  cells->Add(Make(new CControlUI, L"width=\"1\""));
  cells->Add(Make(new toolkit::CLabelUI, L"width=\"140\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"", name));
  cells->Add(Make(new CControlUI, L"width=\"1\""));
  cells->Add(Make(new toolkit::CLabelUI, L"width=\"140\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"", description));
  cells->Add(Make(new CControlUI, L"width=\"1\""));
  cells->Add(Make(new toolkit::CLabelUI, withCheck ? L"font=\"3\" endellipsis=\"true\" textcolor=\"#FF000000\" padding=\"30, 0, 0, 0\""
                                                   : L"font=\"3\" endellipsis=\"true\" textcolor=\"#FF000000\" align=\"center\"", date));
  list->Add(row);
}

void FillWork(toolkit::CPaintManagerUI& pm) {
  auto* list = dynamic_cast<toolkit::CListUI*>(pm.FindControl(L"DataList"));
  ASSERT_NE(list, nullptr);
  AddWorkRow(list, 0, L"norwen_win_client", L"3.0.2.1045", L"125.30 MB", L"ids_download_completed", false);
  AddWorkRow(list, 1, L"norwen_win_virus", L"2024.01.05", L"48.12 MB", L"ids_download_ing_ing", false);
  AddWorkRow(list, 2, L"norwen_linuxserver_client", L"2.1.0.12", L"80.00 MB", L"ids_no_need_to_download", false);
  AddWorkRow(list, 3, L"norwen_winsrv_bd_virus", L"7.3.1.2", L"1.02 GB", L"ids_wait_to_be_downloaded", false);
  AddWorkRow(list, 4, L"ids_e_i_data", L"-", L"12.50 KB", L"ids_to_be_uploaded", false);
  AddWorkRow(list, 5, L"ids_patch_file", L"-", L"356.00 MB", L"ids_wait_to_be_downloaded", true);
  pm.FindControl(L"StatusLable")->SetText(L"ids_download_ing");
  pm.FindControl(L"SizeLable")->SetText(L"1.50 MB/12.00 MB");
  pm.FindControl(L"FileLable")->SetText(L"ids_current_file");
  pm.FindControl(L"FileNameLable")->SetText(L"win_client_x64_3.0....");
  pm.FindControl(L"StatusButton")->SetText(L"ids_cancel");
  dynamic_cast<toolkit::CProgressUI*>(pm.FindControl(L"ProgressBar"))->SetValue(12);
}

void FillPatches(toolkit::CPaintManagerUI& pm, const wchar_t* listName, bool withCheck) {
  auto* list = dynamic_cast<toolkit::CListUI*>(pm.FindControl(listName));
  ASSERT_NE(list, nullptr);
  AddPatchRow(list, 0, withCheck, L"KB5034441", L"2024-01 Security Update", L"Windows Recovery Environment update", L"2024-01-09");
  AddPatchRow(list, 1, withCheck, L"KB5034122", L"2024-01 Cumulative Update", L"Cumulative update for Windows 10 22H2", L"2024-01-09");
  AddPatchRow(list, 2, withCheck, L"KB5033372", L"2023-12 Cumulative Update", L"Cumulative update for Windows 10 21H2", L"2023-12-12");
  if (withCheck) pm.FindControl(L"LabelMid")->SetText(L"2");
}

void FillSettings(toolkit::CPaintManagerUI& pm) {
  pm.FindControl(L"ControlAddrEdit")->SetTextColor(0xFFD9D9D9);
  pm.FindControl(L"ControlPortEdit")->SetTextColor(0xFFD9D9D9);
}

void FillLeakSettings(toolkit::CPaintManagerUI& pm) {
  for (CControlUI* c : uitest::AllControls(pm.GetRoot()))
    if (auto* box = dynamic_cast<toolkit::CCheckBoxUI*>(c)) box->SetCheck(true, false);
  toolkit::SYSTEMTIME begin, end;
  begin.wYear = 2024, begin.wMonth = 1, begin.wDay = 1;
  end.wYear = 2024, end.wMonth = 6, end.wDay = 30;
  dynamic_cast<toolkit::CDateTimeUI*>(pm.FindControl(L"LeakBeginDate"))->SetTime(begin);
  dynamic_cast<toolkit::CDateTimeUI*>(pm.FindControl(L"LeakEndDate"))->SetTime(end);
  pm.FindControl(L"LeakBeginDate")->SetText(L"2024-01-01");
  pm.FindControl(L"LeakEndDate")->SetText(L"2024-06-30");
}

uintmax_t FileSize(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

std::string Shoot(toolkit::WindowImplBase& window, const std::string& name, const char* folder = "skin") {
  const std::filesystem::path dir = std::filesystem::path(toolkit::TestDriver::ScreenshotDir()) / folder;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  window.ShowWindow(true, false);
  uitest::RunUntil([] { return false; }, 60);
  EXPECT_TRUE(toolkit::TestDriver::Screenshot(window, path)) << path;
  return path;
}

TEST(Screenshots, EveryWindowInEveryLanguage) {
  ASSERT_TRUE(uitest::EnsureSkin());
  const struct { int lang; const char* tag; } languages[] = {
      {ui::kLangSimplifiedChinese, "cn"}, {ui::kLangTraditionalChinese, "tn"}, {ui::kLangEnglish, "en"}};
  const wchar_t* layouts[] = {L"UIMainDlg.xml", L"UIWorkDlg.xml", L"UISettingDlg.xml", L"UITestProxyDlg.xml",
                              L"UIPatchFilterDlg.xml", L"UIPatchSlectedDlg.xml", L"UILeakSettingDlg.xml"};
  for (const auto& language : languages) {
    ASSERT_TRUE(ui::LoadLanguage(language.lang));
    for (const wchar_t* layout : layouts) {
      SkinWindow window(layout);
      ASSERT_TRUE(window.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0)) << platform::WideToUtf8(layout);
      auto& pm = window.Manager();
      const std::wstring name = layout;
      if (name == L"UIMainDlg.xml") {
        dynamic_cast<toolkit::CComboUI*>(pm.FindControl(L"LanguageCombo"))->SelectItem(language.lang == 2052 ? 0 : language.lang == 1028 ? 1 : 2, false, false);
        pm.FindControl(L"VerText")->SetText(L"ids_soft_version");
        pm.FindControl(L"VerLabel")->SetText(L"1.0.0.1");
      }
      if (name == L"UIWorkDlg.xml") FillWork(pm);
      if (name == L"UISettingDlg.xml") FillSettings(pm);
      if (name == L"UIPatchFilterDlg.xml") FillPatches(pm, L"PatchDataList", true);
      if (name == L"UIPatchSlectedDlg.xml") FillPatches(pm, L"DataListSelected", false);
      if (name == L"UILeakSettingDlg.xml") FillLeakSettings(pm);
      const std::string file = platform::WideToUtf8(name.substr(0, name.size() - 4)) + "_" + language.tag + ".png";
      EXPECT_GT(FileSize(Shoot(window, file)), 0u);
      window.Close(0);
      uitest::RunUntil([] { return false; }, 20);
    }
    ui::MsgDlg box(static_cast<int>(ui::MsgDlgType::Question), L"ids_download_upload_ok", L"ids_mulo_too_long_2");
    ASSERT_TRUE(box.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
    EXPECT_GT(FileSize(Shoot(box, std::string("UIMsgDlg_") + language.tag + ".png")), 0u);
    box.Close(0);
    uitest::RunUntil([] { return false; }, 20);
  }
}

// Presses Tab (as an SDL key event) until the named control has the focus; true when it got it,
// marked.
bool TabTo(toolkit::WindowImplBase& window, const std::wstring& name) {
  toolkit::CPaintManagerUI& pm = window.GetPaintManager();
  for (int i = 0; i < 80; ++i) {
    if (!toolkit::TestDriver::PressKey(window, toolkit::VK_TAB)) return false;
    CControlUI* focus = pm.GetFocus();
    if (focus && focus->GetName() == name) return pm.IsFocusShown(focus);
  }
  return false;
}

// The focus mark in every language: the main window's first step, the message box's default
// button as it opens, a proxy option, the systems check box and the patch row's button in the
// work list, each reached with Tab. The pictures land in screenshots/focus/.
TEST(Screenshots, FocusMarksInEveryLanguage) {
  ASSERT_TRUE(uitest::EnsureSkin());
  const struct { int lang; const char* tag; } languages[] = {
      {ui::kLangSimplifiedChinese, "cn"}, {ui::kLangTraditionalChinese, "tn"}, {ui::kLangEnglish, "en"}};
  const struct { const wchar_t* layout; const wchar_t* focus; } windows[] = {
      {L"UIMainDlg.xml", L"GetButton"}, {L"UISettingDlg.xml", L"IEProxyOPtion"},
      {L"UILeakSettingDlg.xml", L"OS_CheckBox"}, {L"UIWorkDlg.xml", L"WaitDownloadButton"}};
  for (const auto& language : languages) {
    ASSERT_TRUE(ui::LoadLanguage(language.lang));
    for (const auto& w : windows) {
      SkinWindow window(w.layout);
      ASSERT_TRUE(window.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
      const std::wstring name = w.layout;
      if (name == L"UIMainDlg.xml") {
        const int item = language.lang == ui::kLangSimplifiedChinese ? 0 : language.lang == ui::kLangTraditionalChinese ? 1 : 2;
        dynamic_cast<toolkit::CComboUI*>(window.Manager().FindControl(L"LanguageCombo"))->SelectItem(item, false, false);
        window.Manager().FindControl(L"VerText")->SetText(L"ids_soft_version");
        window.Manager().FindControl(L"VerLabel")->SetText(L"1.0.0.1");
      }
      if (name == L"UIWorkDlg.xml") FillWork(window.Manager());
      if (name == L"UILeakSettingDlg.xml") FillLeakSettings(window.Manager());
      window.ShowWindow(true, false);
      EXPECT_TRUE(TabTo(window, w.focus)) << platform::WideToUtf8(name);
      const std::string file = platform::WideToUtf8(name.substr(0, name.size() - 4)) + "_" + language.tag + ".png";
      EXPECT_GT(FileSize(Shoot(window, file, "focus")), 0u);
      window.Close(0);
      uitest::RunUntil([] { return false; }, 20);
    }
    ui::MsgDlg box(static_cast<int>(ui::MsgDlgType::Question), L"ids_cancel_the_operation", L"");
    ASSERT_TRUE(box.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
    EXPECT_TRUE(box.GetPaintManager().IsFocusShown(box.GetPaintManager().FindControl(L"OKButton")));
    EXPECT_GT(FileSize(Shoot(box, std::string("UIMsgDlg_") + language.tag + ".png", "focus")), 0u);
    box.Close(0);
    uitest::RunUntil([] { return false; }, 20);
  }
}

// The pixels of a rectangle of the window's last drawing, row by row.
std::vector<std::uint32_t> PixelsOf(toolkit::CPaintManagerUI& pm, const toolkit::RECT& r) {
  pm.Render();
  cairo_surface_t* s = pm.GetSurface();
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    out.insert(out.end(), row + r.left, row + r.right);
  }
  return out;
}

double Lightness(std::uint32_t argb) {
  return (0.2126 * ((argb >> 16) & 0xFF) + 0.7152 * ((argb >> 8) & 0xFF) + 0.0722 * (argb & 0xFF)) / 255.0;
}

// The focus mark of a control on a blue caption (the close buttons, the main window's language
// list) is light on it, not dark grey: of the pixels the mark changed, nearly all became clearly
// lighter.
TEST(Screenshots, FocusMarksOnTheBlueCaptionsAreLight) {
  ASSERT_TRUE(uitest::EnsureSkin());
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  const struct { const wchar_t* layout; const wchar_t* control; } cases[] = {
      {L"UIMainDlg.xml", L"closebtn"},          {L"UIMainDlg.xml", L"LanguageCombo"},
      {L"UIWorkDlg.xml", L"closebtn"},          {L"UISettingDlg.xml", L"closebtn"},
      {L"UITestProxyDlg.xml", L"closebtn"},     {L"UIPatchFilterDlg.xml", L"PathFilterclosebtn"},
      {L"UIPatchSlectedDlg.xml", L"Selectedclosebtn"}, {L"UILeakSettingDlg.xml", L"closebtn"},
      {L"UIMsgDlg.xml", L"closebtn"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.layout));
    SkinWindow window(c.layout);
    ASSERT_TRUE(window.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
    window.ShowWindow(true, false);
    toolkit::TestDriver::Layout(window);
    const toolkit::RECT pos = window.Manager().FindControl(c.control)->GetPos();
    const toolkit::SIZE size = window.Manager().GetClientSize();
    const toolkit::RECT area = toolkit::IntersectRects(toolkit::RECT{pos.left - 2, pos.top - 2, pos.right + 2, pos.bottom + 2},
                                                       toolkit::RECT{0, 0, size.cx, size.cy});
    const std::vector<std::uint32_t> before = PixelsOf(window.Manager(), area);
    ASSERT_TRUE(TabTo(window, c.control));
    const std::vector<std::uint32_t> after = PixelsOf(window.Manager(), area);
    int changed = 0, lighter = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) continue;
      ++changed;
      lighter += Lightness(after[i]) > Lightness(before[i]) + 0.3;
    }
    EXPECT_GT(changed, 16) << "a mark shows";
    EXPECT_GE(lighter * 10, changed * 9) << lighter << " of " << changed << " marked pixels are lighter";
    window.Close(0);
    uitest::RunUntil([] { return false; }, 20);
  }
}

}  // namespace
