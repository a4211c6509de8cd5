// A window with every control kind, in Simplified Chinese and in English, saved as PNG files
// (screenshots/toolkit_showcase_*.png) for people to look at; also checks that the language
// switch leaves no Chinese text on resource-text controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

// Scroll bar defaults pulled in by the layout's Include: every part is a 16-pixel-wide cut of
// scrollbar.bmp with #FFFF00FF as mask, the same colour BaseImages paints into the sheet's
// transparent pixels.
const char* kScrollbar =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><ScrollbarConfig>"
    "<Image name=\"scrollbar.bmp\" mask=\"#FFFF00FF\" shared=\"true\"/>"
    "<Default shared=\"true\" name=\"VScrollBar\" value=\"width=&quot;16&quot; "
    "button1normalimage=&quot;file='scrollbar.bmp' source='0,90,16,106' mask='#FFFF00FF'&quot; "
    "button2normalimage=&quot;file='scrollbar.bmp' source='0,108,16,124' mask='#FFFF00FF'&quot; "
    "thumbnormalimage=&quot;file='scrollbar.bmp' source='0,126,16,142' corner='2,2,2,2' mask='#FFFF00FF'&quot; "
    "bknormalimage=&quot;file='scrollbar.bmp' source='0,162,16,178' corner='2,2,2,2' mask='#FFFF00FF'&quot;\"/>"
    "</ScrollbarConfig>";

// Every control marked resourcetext has an ids_ key as text that both LangCn and LangEn define,
// while AddrEdit, PwEdit, SizeLable and the combo items carry literal text that a reload must
// leave alone.
const char* kShowcase = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Window size="580,544" caption="0,0,0,35" sizebox="0,0,0,0">
  <Font id="3" name="微软雅黑" size="12" shared="true"/>
  <Font id="4" name="微软雅黑" size="12" bold="true" shared="true"/>
  <Font id="5" name="微软雅黑" size="14" bold="true"/>
  <Font id="6" name="微软雅黑" size="12" underline="true"/>
  <Default name="CheckBox" value="textpadding=&quot;20,2,0,0&quot; align=&quot;left&quot; font=&quot;3&quot; normalimage=&quot;file='checkbox_image.png' source='0,0,14,14' dest='0,8,14,22'&quot; selectedimage=&quot;file='checkbox_image.png' source='14,0,28,14' dest='0,8,14,22'&quot;"/>
  <Default name="Option" value="textpadding=&quot;20,0,0,0&quot; font=&quot;3&quot; normalimage=&quot;file='option_image.png' source='0,0,14,14' dest='0,8,14,22'&quot; selectedimage=&quot;file='option_image.png' source='14,0,28,14' dest='0,8,14,22'&quot;"/>
  <Include source="scrollbar.xml"/>
  <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFDCDEE3">
    <HorizontalLayout name="TitleBar" height="32" bkcolor="#FF007FFA" inset="8,0,0,0">
      <Control width="16" height="16" padding="0,8,0,0" bkimage="logo.png"/>
      <Label name="TitleLabel" text="ids_title" resourcetext="true" font="3" textcolor="#FFFFFFFF" padding="6,0,0,0"/>
      <Button name="closebtn" width="32" height="32" normalimage="file='btn_close_normal.png' source='1,0,32,32'" hotimage="file='btn_close_normal.png' source='33,0,64,32'" pushedimage="file='btn_close_normal.png' source='65,0,96,32'"/>
    </HorizontalLayout>
    <VerticalLayout inset="20,12,20,0" childpadding="8">
      <HorizontalLayout height="28">
        <Label text="ids_server" resourcetext="true" font="3" width="110"/>
        <Edit name="AddrEdit" text="192.168.10.20" font="3" bordersize="1" bordercolor="#FFDCDEE3" width="200"/>
        <Label text="ids_password" resourcetext="true" font="3" width="70" padding="20,0,0,0"/>
        <Edit name="PwEdit" text="Secret42" password="true" font="3" bordersize="1" bordercolor="#FFDCDEE3"/>
      </HorizontalLayout>
      <HorizontalLayout height="30">
        <Option name="NoProxy" group="proxy" text="ids_no_proxy" resourcetext="true" width="120"/>
        <Option name="Custom" group="proxy" text="ids_custom" resourcetext="true" selected="true" width="120"/>
        <CheckBox name="Checked" text="ids_checked" resourcetext="true" selected="true" width="110"/>
        <CheckBox name="Partial" text="ids_partial" resourcetext="true" selected="true" width="110" selectedimage="file='checkbox_image.png' source='28,0,42,14' dest='0,8,14,22'"/>
      </HorizontalLayout>
      <HorizontalLayout height="24">
        <Label text="ids_language" resourcetext="true" font="3" width="110"/>
        <Combo name="LanguageCombo" width="120" font="3" itemfont="3" bkcolor="#FFFFFFFF">
          <ListLabelElement name="Chinese_c" text="中文(简体)" selected="true"/>
          <ListLabelElement name="Chinese_t" text="中文(繁體)"/>
          <ListLabelElement name="English_u" text="English"/>
        </Combo>
        <Label text="ids_date" resourcetext="true" font="3" width="70" padding="30,0,0,0"/>
        <DateTime name="BeginDate" font="3" width="110" bkcolor="#FFFFFFFF"/>
        <Button name="SettingButton" text="ids_link" resourcetext="true" font="6" textcolor="#FF0000FF" padding="20,0,0,0" width="80"/>
      </HorizontalLayout>
      <Text name="DetailText" text="ids_detail" resourcetext="true" font="3" height="36" textcolor="#FF333333"/>
      <List name="DataList" height="250" vscrollbar="true" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFDCDEE3">
        <ListHeader height="30" bordersize="0,1,0,1" bordercolor="#FFDCDEE3" bkcolor="#FFFFFFFF">
          <CheckBox name="DataTypeCheck" text="ids_data_type" resourcetext="true" font="4" width="178" padding="15,0,0,0" selected="true"/>
          <Control width="1" bkcolor="#FFDCDEE3"/>
          <Label text="ids_version" resourcetext="true" font="4" width="100" padding="10,0,0,0"/>
          <Control width="1" bkcolor="#FFDCDEE3"/>
          <Label text="ids_file_size" resourcetext="true" font="4" width="96" padding="10,0,0,0"/>
          <Control width="1" bkcolor="#FFDCDEE3"/>
          <Label text="ids_state" resourcetext="true" font="4" padding="10,0,0,0"/>
        </ListHeader>
      </List>
      <Slider name="ProgressBar" height="6" min="0" max="100" value="62" enabled="false" bkcolor="#FFE6E6E6" foreimage="fg.png"/>
    </VerticalLayout>
    <HorizontalLayout height="49" bkcolor="#FFF9F9F9" inset="15,0,15,0" childpadding="10">
      <Label name="StatusLable" text="ids_status" resourcetext="true" font="3" autocalcwidth="true"/>
      <Label name="SizeLable" text="1.50 MB/12.00 MB" font="3" autocalcwidth="true"/>
      <Control/>
      <Button name="CancelButton" text="ids_cancel" resourcetext="true" font="3" textcolor="#FFFFFFFF" width="121" height="30" padding="0,10,0,0" normalimage="file='btn_image.png' source='0,0,121,30'" hotimage="file='btn_image.png' source='121,0,242,30'" pushedimage="file='btn_image.png' source='242,0,363,30'"/>
      <Button name="OKButton" text="ids_confirm" resourcetext="true" font="3" textcolor="#FFFFFFFF" width="121" height="30" padding="0,10,0,0" normalimage="file='btn_image.png' source='0,0,121,30'" hotimage="file='btn_image.png' source='121,0,242,30'" pushedimage="file='btn_image.png' source='242,0,363,30'" enabled="false"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)XML";

// Builds a language file from id and value pairs in the same shape as the tables in ResourceTest;
// values are pasted in without escaping, so they must not contain quotes, < or &.
std::string Lang(const std::vector<std::pair<const char*, const char*>>& texts) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Res>\r\n";
  for (auto& [id, value] : texts) out += std::string("<Text id=\"") + id + "\" value=\"" + value + "\"/>\r\n";
  return out + "</Res>\r\n";
}

// Type ids cycled through the list rows; each is also a key in both language tables, so the rows'
// check boxes translate.
const std::vector<const char*> kTypes = {"norwen_win_client", "norwen_win_virus", "norwen_linuxserver_client",
                                         "norwen_win_patch", "ids_patch_file", "ids_e_i_data"};

std::string LangCn() {
  return Lang({{"ids_title", "OrvalleKestrane离线升级工具"}, {"ids_server", "管理中心地址"}, {"ids_password", "密码"},
               {"ids_no_proxy", "不使用代理"}, {"ids_custom", "自定义代理"}, {"ids_checked", "已选中"},
               {"ids_partial", "部分选中"}, {"ids_language", "语言"}, {"ids_date", "日期"}, {"ids_link", "配置"},
               {"ids_detail", "请将更新工具以及DATA目录同时拷贝到可以访问管理中心的内网机器中，运行工具，点击将更新数据更新到管理中心,完成对管理中心的数据更新"},
               {"ids_data_type", "数据类型"}, {"ids_version", "版本"}, {"ids_file_size", "文件大小"}, {"ids_state", "状态"},
               {"ids_status", "正在下载:"}, {"ids_cancel", "取消"}, {"ids_confirm", "确定"},
               {"norwen_win_client", "Windows 终端主程序"}, {"norwen_win_virus", "Windows 病毒库"},
               {"norwen_linuxserver_client", "Linux 终端主程序"}, {"norwen_win_patch", "Windows 补丁库"},
               {"ids_patch_file", "补丁文件"}, {"ids_e_i_data", "体验改进数据"},
               {"ids_wait_to_be_downloaded", "待下载"}, {"ids_download_completed", "下载完成"}});
}

// Same keys as LangCn, so after the switch every marked control finds an English value and none
// keeps its Chinese text.
std::string LangEn() {
  return Lang({{"ids_title", "OrvalleKestrane offline update tool"}, {"ids_server", "Center address"},
               {"ids_password", "Password"}, {"ids_no_proxy", "No proxy"}, {"ids_custom", "Custom proxy"},
               {"ids_checked", "Checked"}, {"ids_partial", "Partial"}, {"ids_language", "Language"}, {"ids_date", "Date"},
               {"ids_link", "Settings"},
               {"ids_detail", "Please copy the update tool and DATA directory to the intranet machine that can access the management center at the same time, run the tool and update the center."},
               {"ids_data_type", "Data type"}, {"ids_version", "Version"}, {"ids_file_size", "File size"},
               {"ids_state", "State"}, {"ids_status", "Downloading:"}, {"ids_cancel", "Cancel"}, {"ids_confirm", "Confirm"},
               {"norwen_win_client", "Windows PC Main Program"}, {"norwen_win_virus", "Windows AntiVirus Database"},
               {"norwen_linuxserver_client", "Linux Agent Main Program"}, {"norwen_win_patch", "Windows Patch"},
               {"ids_patch_file", "Patch file"}, {"ids_e_i_data", "Experience improvement data"},
               {"ids_wait_to_be_downloaded", "To be downloaded"}, {"ids_download_completed", "Download completed"}});
}

// Builds one list row by hand: a check box whose text and tooltip are the type id, then three
// separator-and-label pairs for version, size and state.
CListContainerElementUI* Row(int index, const char* type, const wchar_t* version, const wchar_t* size, const wchar_t* state) {
  auto* row = new CListContainerElementUI();
  // Even rows get the grey background and odd rows white, giving stripes.
  row->ApplyAttributeList(index % 2 == 0 ? L"height=\"30\" bordersize=\"0\" bkcolor=\"#FFF9F9F9\""
                                         : L"height=\"30\" bordersize=\"0\" bkcolor=\"#FFFFFFFF\"");
  auto* cells = new CHorizontalLayoutUI();
  auto* check = new CCheckBoxUI();
  // Marked as resource text so ReloadText looks up the type id as a key and replaces it.
  check->SetResourceText(true);
  check->ApplyAttributeList(
      L"endellipsis=\"true\" font=\"3\" width=\"178\" padding=\"15, 0, 0, 0\" textcolor=\"#FF000000\" "
      L"textpadding=\"20,2,0,0\" align=\"left\" "
      L"selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,14,22'\" "
      L"normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,14,22'\"");
  // Widens the narrow id one byte per character, which holds because the ids are plain ASCII.
  std::wstring id(type, type + std::strlen(type));
  check->SetText(id);
  check->SetToolTip(id);
  // Only row 2 ends up unchecked, so the screenshot shows both check states.
  check->SetCheck(index != 2, false);
  cells->Add(check);
  // Each call appends a 1-pixel separator and then a label; resource decides whether ReloadText
  // may replace the label's text.
  auto add = [&](const wchar_t* attrs, const wchar_t* text, bool resource) {
    auto* sep = new CControlUI();
    sep->ApplyAttributeList(L"width=\"1\"");
    cells->Add(sep);
    auto* label = new CLabelUI();
    label->SetResourceText(resource);
    label->ApplyAttributeList(attrs);
    label->SetText(text);
    cells->Add(label);
  };
  add(L"width=\"100\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"", version, false);
  add(L"width=\"96\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"", size, false);
  // Only the state label is marked: version and size are shown as given, while the state is an
  // ids_ key.
  add(L"endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"", state, true);
  row->Add(cells);
  return row;
}

class Showcase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin must be installed before Open reads showcase.xml from it, and Clear empties the
    // table so each test starts from untranslated ids.
    InstallSkin({{"scrollbar.xml", kScrollbar}, {"showcase.xml", kShowcase}, {"cn.xml", LangCn()}, {"en.xml", LangEn()}});
    CResourceManager::Clear();
    ASSERT_TRUE(w.Open());
    auto* list = dynamic_cast<CListUI*>(TestDriver::Find(w, L"DataList"));
    ASSERT_NE(list, nullptr);
    const wchar_t* states[] = {L"ids_wait_to_be_downloaded", L"ids_download_completed"};
    // Twelve rows, types cycling twice through the six ids; rows 0, 3, 6 and 9 show - as version.
    // Example: row 5 gets kTypes[5], 5 % 3 = 2 gives 2.0.3.1870, and 5 % 2 = 1 gives 12.53 MB and
    // ids_download_completed.
    for (int i = 0; i < 12; ++i) {
      list->Add(Row(i, kTypes[static_cast<size_t>(i) % kTypes.size()], i % 3 ? L"2.0.3.1870" : L"-",
                    i % 2 ? L"12.53 MB" : L"1.00KB", states[i % 2]));
    }
    // Fixes the picker on 29 February 2024 so the screenshots and the calendar test start from the
    // same month; the text is set as well so the field shows it in this form.
    dynamic_cast<CDateTimeUI*>(TestDriver::Find(w, L"BeginDate"))->SetTime(SYSTEMTIME{2024, 2, 0, 29});
    TestDriver::Find(w, L"BeginDate")->SetText(L"2024-02-29");
  }
  void TearDown() override { w.DestroyWindow(); }

  void Shoot(const std::string& name) {
    // Files go to the driver's screenshot directory and the path is printed so a person can find
    // them.
    std::string path = TestDriver::ScreenshotDir() + "/" + name;
    ASSERT_TRUE(TestDriver::Screenshot(w, path));
    std::printf("screenshot: %s\n", path.c_str());
  }

  RecordingWindow w{L"showcase.xml"};
};

// True for any character in the CJK Unified Ideographs block U+4E00 to U+9FFF; the Chinese texts
// here all include such characters, while ASCII digits and parentheses fall outside it.
bool HasCjk(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
  }
  return false;
}

}  // namespace

TEST_F(Showcase, EveryControlKindInChineseAndEnglish) {
  // The table is loaded and applied with ReloadText before the shot; focus goes to AddrEdit so the
  // picture shows a focused edit.
  CResourceManager::SetTextLanguage(2052);
  ASSERT_TRUE(CResourceManager::LoadLanguage(L"cn.xml"));
  CResourceManager::ReloadText();
  w.GetPaintManager().SetFocus(TestDriver::Find(w, L"AddrEdit"));
  Shoot("toolkit_showcase_cn.png");
  EXPECT_EQ(TestDriver::Text(w, L"TitleLabel"), L"OrvalleKestrane离线升级工具");

  // Simplified, then English: no Chinese text stays on any resource-text control.
  CResourceManager::SetTextLanguage(1033);
  ASSERT_TRUE(CResourceManager::LoadLanguage(L"en.xml"));
  CResourceManager::ReloadText();
  Shoot("toolkit_showcase_en.png");
  int checked = 0;
  // The callback returns false for every control, so none is taken as a match and the walk goes
  // on; only marked controls are checked.
  w.GetPaintManager().GetRoot()->FindControl([&](CControlUI* c) {
    if (c->IsResourceText()) {
      EXPECT_FALSE(HasCjk(c->GetText())) << c->GetName();
      ++checked;
    }
    return false;
  });
  // The layout marks 18 controls and each of the 12 rows adds two (check box and state label), so
  // passing 20 requires the rows to be reached too.
  EXPECT_GT(checked, 20);
  // The language names keep their own texts.
  EXPECT_EQ(dynamic_cast<CComboUI*>(TestDriver::Find(w, L"LanguageCombo"))->GetText(), L"中文(简体)");
}

TEST_F(Showcase, OpenDropDownAndCalendar) {
  CResourceManager::SetTextLanguage(2052);
  CResourceManager::LoadLanguage(L"cn.xml");
  // Clicking opens the drop-down; Escape closes it before the date picker is clicked, so the
  // second shot shows only the calendar.
  ASSERT_TRUE(TestDriver::Click(w, L"LanguageCombo"));
  Shoot("toolkit_combo_open.png");
  TestDriver::Key(w, VK_ESCAPE);
  ASSERT_TRUE(TestDriver::Click(w, L"BeginDate"));
  Shoot("toolkit_calendar_open.png");
  // Picking a day in the calendar gives a real date and its text: the first cell of the day grid
  // after 2024-02-29's month start (Thursday) is day 1.
  auto* picker = dynamic_cast<CDateTimeUI*>(TestDriver::Find(w, L"BeginDate"));
  CControlUI* popup = w.GetPaintManager().GetOverlay();
  ASSERT_NE(popup, nullptr);
  const RECT& p = popup->GetPos();
  // The point lies 1 + 4 * 26 + 13 = 118 pixels right of and 1 + 56 + 13 = 70 pixels below the
  // popup's top-left corner, the cell the comment above names as day 1.
  TestDriver::ClickAt(w, POINT{p.left + 1 + 4 * 26 + 13, p.top + 1 + 56 + 13});
  EXPECT_EQ(picker->GetText(), L"2024-02-01");
  EXPECT_EQ(picker->GetTime().wDay, 1);
  // 2023 is no leap year, so the 31st must come back as the 28th.
  picker->SetTime(SYSTEMTIME{2023, 2, 0, 31});  // no 31 February: clamped to a real date
  EXPECT_EQ(picker->GetTime().wDay, 28);
}
