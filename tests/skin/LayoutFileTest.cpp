// The layout files: window sizes, the controls the program looks up, and that every image,
// image cell, font and text id they name exists.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "SkinArchive.h"

namespace {

std::map<std::string, std::string> Entries() {
  std::map<std::string, std::string> m;
  for (auto& e : skintest::ReadZip(ORV_SKIN_ZIP_PATH)) m[e.name] = std::move(e.data);
  return m;
}

const std::vector<std::string> kLayouts = {
    "UIMainDlg.xml", "UIWorkDlg.xml", "UISettingDlg.xml", "UITestProxyDlg.xml",
    "UIPatchFilterDlg.xml", "UIPatchSlectedDlg.xml", "UILeakSettingDlg.xml", "UIMsgDlg.xml"};

// Calls `visit(name, value)` for every attribute of the tree, also for the attribute lists
// held in Default values.
void ForEachAttribute(const pugi::xml_node& node,
                      const std::function<void(const std::string&, const std::string&)>& visit) {
  static const std::regex kPair(R"re((\w+)="([^"]*)")re");
  for (pugi::xml_attribute a : node.attributes()) {
    std::string value = a.value();
    visit(a.name(), value);
    if (std::string(node.name()) == "Default" && std::string(a.name()) == "value")
      for (std::sregex_iterator it(value.begin(), value.end(), kPair), end; it != end; ++it)
        visit((*it)[1], (*it)[2]);
  }
  for (pugi::xml_node child : node.children()) ForEachAttribute(child, visit);
}

struct LoadedLayout {
  pugi::xml_document doc;
  bool ok = false;
};

void Load(const std::map<std::string, std::string>& entries, const std::string& name, LoadedLayout& out) {
  auto it = entries.find(name);
  out.ok = it != entries.end() && out.doc.load_buffer(it->second.data(), it->second.size());
}

TEST(LayoutFiles, WindowSizesCaptionsAndIncludes) {
  struct Case { std::string file, size, caption; bool include; };
  const Case cases[] = {
      {"UIMainDlg.xml", "580,482", "0,0,0,220", false}, {"UIWorkDlg.xml", "580,544", "0,0,0,35", true},
      {"UISettingDlg.xml", "580,510", "0,0,0,35", true}, {"UITestProxyDlg.xml", "350,160", "0,0,0,35", true},
      {"UIPatchFilterDlg.xml", "580,544", "0,0,0,35", true}, {"UIPatchSlectedDlg.xml", "580,544", "0,0,0,35", true},
      {"UILeakSettingDlg.xml", "580,530", "0,0,0,35", true}, {"UIMsgDlg.xml", "550,210", "0,0,0,35", true}};
  auto entries = Entries();
  for (const auto& c : cases) {
    LoadedLayout l;
    Load(entries, c.file, l);
    ASSERT_TRUE(l.ok) << c.file;
    pugi::xml_node w = l.doc.child("Window");
    EXPECT_EQ(std::string(w.attribute("size").value()), c.size) << c.file;
    EXPECT_EQ(std::string(w.attribute("caption").value()), c.caption) << c.file;
    EXPECT_EQ(std::string(w.child("Include").attribute("source").value()), c.include ? "scrollbar.xml" : "") << c.file;
  }
}

TEST(LayoutFiles, ControlsTheProgramLooksUpExistWithTheirKind) {
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> controls = {
      {"UIMainDlg.xml", {{"AllLayOut", "VerticalLayout"}, {"closebtn", "Button"}, {"LogoControl", "Control"},
                         {"ProgressBar", "Slider"}, {"GetButton", "Button"}, {"DownButton", "Button"},
                         {"UpdateButtton", "Button"}, {"VerText", "Label"}, {"VerLabel", "Label"},
                         {"SettingButton", "Button"}, {"LanguageCombo", "Combo"}, {"Chinese_c", "ListLabelElement"},
                         {"Chinese_t", "ListLabelElement"}, {"English_u", "ListLabelElement"}}},
      {"UIWorkDlg.xml", {{"TitleLabel", "Label"}, {"closebtn", "Button"}, {"DescListLabel", "Label"},
                         {"DataList", "List"}, {"DataTypeCheck", "CheckBox"}, {"ProgressBar", "Slider"},
                         {"StatusLable", "Label"}, {"SizeLable", "Label"}, {"FileLable", "Label"},
                         {"FileNameLable", "Label"}, {"ReTryButton", "Button"}, {"StatusButton", "Button"}}},
      {"UISettingDlg.xml", {{"ControlAddrEdit", "Edit"}, {"ControlPortEdit", "Edit"}, {"SearchButton", "Button"},
                            {"AssetsCombo", "Combo"}, {"LeakSettingButton", "Button"}, {"ExperienceDate", "Edit"},
                            {"NoProxyOPtion", "Option"}, {"IEProxyOPtion", "Option"}, {"CustomProxyOPtion", "Option"},
                            {"HTTPProxyOption", "Option"}, {"SOCKSProxyOption", "Option"}, {"ProxyAddrEdit", "Edit"},
                            {"ProxyPortEdit", "Edit"}, {"ProxyUserEdit", "Edit"}, {"ProxyPWEdit", "Edit"},
                            {"ProxyDomainEdit", "Edit"}, {"TestProxyButton", "Button"}, {"SaveButton", "Button"},
                            {"CancelButton", "Button"}, {"closebtn", "Button"}}},
      {"UITestProxyDlg.xml", {{"TipLabel", "Label"}, {"closebtn", "Button"}}},
      {"UIPatchFilterDlg.xml", {{"PatchDataList", "List"}, {"PatchDataTypeCheck", "CheckBox"}, {"LabelMid", "Label"},
                                {"ClickViewButton", "Button"}, {"PatchIDEdit", "Edit"}, {"SearchImageButton", "Button"},
                                {"ConfirmButton", "Button"}, {"ConcelButton", "Button"}, {"PathFilterclosebtn", "Button"}}},
      {"UIPatchSlectedDlg.xml", {{"DataListSelected", "List"}, {"SelectedDataTypeLabel", "Label"},
                                 {"Selectedclosebtn", "Button"}}},
      {"UILeakSettingDlg.xml", {{"LeskSetting", "VerticalLayout"}, {"OS_CheckBox", "CheckBox"},
                                {"LeakAllDate", "Option"}, {"LeakFixedDate", "Option"}, {"LeakBeginDate", "DateTime"},
                                {"LeakEndDate", "DateTime"}, {"SaveButtton", "Button"}, {"CancelButtton", "Button"},
                                {"closebtn", "Button"}}},
      {"UIMsgDlg.xml", {{"TitleBar", "HorizontalLayout"}, {"closebtn", "Button"}, {"NoticeImage", "Label"},
                        {"MsgLabel", "Label"}, {"DetailEdit", "Text"}, {"CannelButton", "Button"}, {"OKButton", "Button"}}}};
  auto entries = Entries();
  for (const auto& [file, list] : controls) {
    LoadedLayout l;
    Load(entries, file, l);
    ASSERT_TRUE(l.ok) << file;
    for (const auto& [name, kind] : list) {
      auto found = l.doc.select_nodes(("//*[@name='" + name + "']").c_str());
      ASSERT_EQ(found.size(), 1u) << file << ": " << name;
      EXPECT_EQ(std::string(found.first().node().name()), kind) << file << ": " << name;
    }
  }
}

TEST(LayoutFiles, LeakSettingBoxesCarryTheirValuesInOrder) {
  const std::vector<std::string> expected = {
      "LeakType:0", "LeakOS:11", "LeakOS:10", "LeakOS:9", "LeakOS:8", "LeakOS:7", "LeakOS:5", "LeakOS:4",
      "LeakOS:3", "LeakOS:2", "LeakOS:1", "LeakOS:0", "LeakOS:17", "LeakOS:18", "LeakOS:12", "LeakOS:13",
      "LeakOS:14", "LeakOS:15", "LeakOS:16", "LeakOS:6", "LeakOS:19", "LeakType:1", "LeakType:3",
      "LeakType:2", "LeakType:4", "LeakLevel:0", "LeakLevel:1", "LeakLevel:2", "LeakLevel:3"};
  auto entries = Entries();
  LoadedLayout l;
  Load(entries, "UILeakSettingDlg.xml", l);
  ASSERT_TRUE(l.ok);
  std::vector<std::string> got;
  for (auto n : l.doc.select_nodes("//*[@name='LeskSetting']//CheckBox")) got.push_back(n.node().attribute("userdata").value());
  EXPECT_EQ(got, expected);
}

// Parses an image attribute: a bare entry name, or file='..' with an optional source='l,t,r,b'.
struct ImageRef {
  std::string file;
  std::vector<int> source;
};
ImageRef ParseImage(const std::string& value) {
  static const std::regex kFile(R"(file='([^']*)')"), kSource(R"(source='(\d+),(\d+),(\d+),(\d+)')");
  ImageRef ref;
  std::smatch m;
  if (!std::regex_search(value, m, kFile)) {
    ref.file = value;
    return ref;
  }
  ref.file = m[1];
  if (std::regex_search(value, m, kSource))
    for (int i = 1; i <= 4; ++i) ref.source.push_back(std::stoi(m[i]));
  return ref;
}

TEST(LayoutFiles, EveryImageAndImageCellExists) {
  auto entries = Entries();
  int checked = 0;
  std::vector<std::string> files = kLayouts;
  files.push_back("scrollbar.xml");
  for (const std::string& file : files) {
    LoadedLayout l;
    Load(entries, file, l);
    ASSERT_TRUE(l.ok) << file;
    ForEachAttribute(l.doc, [&](const std::string& name, const std::string& value) {
      if (!name.ends_with("image") || value.empty()) return;
      ImageRef ref = ParseImage(value);
      auto it = entries.find(ref.file);
      ASSERT_NE(it, entries.end()) << file << ": " << name << " names " << ref.file;
      auto [w, h] = skintest::ImageSize(it->second);
      if (!ref.source.empty()) {
        EXPECT_LT(ref.source[0], ref.source[2]) << file << ": " << value;
        EXPECT_LT(ref.source[1], ref.source[3]) << file << ": " << value;
        EXPECT_LE(ref.source[2], w) << file << ": " << value;
        EXPECT_LE(ref.source[3], h) << file << ": " << value;
      }
      ++checked;
    });
  }
  EXPECT_GT(checked, 40);
}

TEST(LayoutFiles, FontsAndTextIdsTheyUseExist) {
  auto entries = Entries();
  std::set<std::string> sharedFonts;
  LoadedLayout mainLayout;
  Load(entries, "UIMainDlg.xml", mainLayout);
  for (auto f : mainLayout.doc.child("Window").children("Font")) sharedFonts.insert(f.attribute("id").value());
  EXPECT_EQ(sharedFonts, (std::set<std::string>{"1", "2", "3", "4"}));
  pugi::xml_document lang;
  const std::string& en = entries["orvlineupd_en.xml"];
  ASSERT_TRUE(lang.load_buffer(en.data(), en.size()));
  std::set<std::string> ids;
  for (auto t : lang.child("Res").children("Text")) ids.insert(t.attribute("id").value());
  for (const std::string& file : kLayouts) {
    LoadedLayout l;
    Load(entries, file, l);
    std::set<std::string> fonts = sharedFonts;
    for (auto f : l.doc.child("Window").children("Font")) fonts.insert(f.attribute("id").value());
    ForEachAttribute(l.doc, [&](const std::string& name, const std::string& value) {
      if (name == "font" || name == "itemfont") {
        EXPECT_TRUE(fonts.count(value)) << file << ": font " << value;
      }
    });
    for (auto n : l.doc.select_nodes("//*[@resourcetext='true']")) {
      for (const char* attr : {"text", "tooltip"}) {
        std::string id = n.node().attribute(attr).value();
        if (!id.empty()) {
          EXPECT_TRUE(ids.count(id)) << file << ": " << attr << " " << id;
        }
      }
    }
  }
  // The message box's own line uses font 5, which the two small dialogs declare.
  for (const char* file : {"UIMsgDlg.xml", "UITestProxyDlg.xml"}) {
    LoadedLayout l;
    Load(entries, file, l);
    EXPECT_TRUE(l.doc.select_node("/Window/Font[@id='5'][@size='14'][@bold='true']")) << file;
  }
}

}  // namespace
