// The three language files: same ids in the same order, their format, and their texts.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SkinArchive.h"
#include "platform/Text.h"

namespace {

struct LanguageFile {
  std::string raw;
  std::vector<std::pair<std::string, std::string>> texts;  // id, value in file order
  std::vector<std::string> groups;                         // comment labels
  std::map<std::string, std::string> byId;
};

LanguageFile Load(const std::string& name) {
  LanguageFile f;
  for (const auto& e : skintest::ReadZip(ORV_SKIN_ZIP_PATH))
    if (e.name == name) f.raw = e.data;
  pugi::xml_document doc;
  if (!doc.load_buffer(f.raw.data(), f.raw.size(), pugi::parse_default | pugi::parse_comments)) return f;
  for (pugi::xml_node n : doc.child("Res").children()) {
    if (n.type() == pugi::node_comment) f.groups.push_back(n.value());
    if (n.type() != pugi::node_element) continue;
    EXPECT_STREQ(n.name(), "Text") << name;
    f.texts.emplace_back(n.attribute("id").value(), n.attribute("value").value());
    f.byId[f.texts.back().first] = f.texts.back().second;
  }
  return f;
}

const char* const kFiles[] = {"orvlineupd_cn.xml", "orvlineupd_tn.xml", "orvlineupd_en.xml"};

bool HasHan(const std::string& utf8) {
  for (wchar_t c : platform::Utf8ToWide(utf8))
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
  return false;
}

TEST(LanguageFiles, CarryTheSameIdsInTheSameOrderAndGroups) {
  LanguageFile cn = Load(kFiles[0]);
  ASSERT_EQ(cn.texts.size(), 215u);
  EXPECT_EQ(cn.byId.size(), 214u);
  EXPECT_EQ(cn.groups.size(), 18u);
  int idsPrefix = 0, upload = 0;
  for (const auto& [id, value] : cn.byId) idsPrefix += id.rfind("ids_", 0) == 0;
  for (const auto& [id, value] : cn.texts) upload += id == "ids_upload_ing";
  EXPECT_EQ(idsPrefix, 182);
  EXPECT_EQ(upload, 2);
  for (const char* name : {kFiles[1], kFiles[2]}) {
    LanguageFile other = Load(name);
    ASSERT_EQ(other.texts.size(), cn.texts.size()) << name;
    for (size_t i = 0; i < cn.texts.size(); ++i) EXPECT_EQ(other.texts[i].first, cn.texts[i].first) << name << " #" << i;
    EXPECT_EQ(other.groups, cn.groups) << name;
  }
}

TEST(LanguageFiles, AreUtf8WithDeclarationAndCrLfLines) {
  for (const char* name : kFiles) {
    LanguageFile f = Load(name);
    ASSERT_FALSE(f.raw.empty()) << name;
    EXPECT_EQ(f.raw.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Res>\r\n", 0), 0u) << name;
    for (size_t at = f.raw.find('\n'); at != std::string::npos; at = f.raw.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && f.raw[at - 1] == '\r') << name << " bare LF at " << at;
    EXPECT_EQ(platform::WideToUtf8(platform::Utf8ToWide(f.raw)), f.raw) << name << " is not valid UTF-8";
    for (const auto& [id, value] : f.texts) EXPECT_FALSE(value.empty()) << name << " " << id;
  }
}

TEST(LanguageFiles, TextsMatchTheirLanguage) {
  LanguageFile cn = Load(kFiles[0]), tn = Load(kFiles[1]), en = Load(kFiles[2]);
  for (const auto& [id, value] : en.texts) EXPECT_FALSE(HasHan(value)) << id << ": " << value;
  // The upload item's two entries agree within each file.
  for (const LanguageFile* f : {&cn, &tn, &en}) {
    std::set<std::string> values;
    for (const auto& [id, value] : f->texts)
      if (id == "ids_upload_ing") values.insert(value);
    EXPECT_EQ(values.size(), 1u);
  }
  // The settings dialog recognises its placeholders by these exact texts.
  const std::map<std::string, std::vector<std::string>> placeholders = {
      {"ids_enter_ip_or_domain_name",
       {"请输入管理中心的IP地址或域名", "請輸入管理中心的IP地址或功能變數名稱",
        "Please enter the IP address or domain name of the management center"}},
      {"ids_enter_server_port",
       {"请输入服务接入端口", "請輸入服務接入埠", "Please enter the service access port"}}};
  for (const auto& [id, texts] : placeholders) {
    EXPECT_EQ(cn.byId[id], texts[0]);
    EXPECT_EQ(tn.byId[id], texts[1]);
    EXPECT_EQ(en.byId[id], texts[2]);
  }
  // Traditional texts are really converted, not copies of the Simplified ones.
  EXPECT_EQ(tn.byId["ids_synchronization_failure"], "同步失敗");
  EXPECT_EQ(tn.byId["ids_download_upload_ok"], "下載/上傳完成");
  int same = 0;
  for (const auto& [id, value] : cn.byId) same += HasHan(value) && tn.byId[id] == value;
  EXPECT_LT(same, 25);
  EXPECT_EQ(en.byId["ids_mulo_too_long_2"].back(), '.');
}

}  // namespace
