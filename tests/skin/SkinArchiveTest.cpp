// The skin archive: its entries, the copy linked into the program, and that packing it again
// gives the same bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "SkinArchive.h"
#include "platform/Resource.h"

namespace {

const std::set<std::string> kExpectedEntries = {
    "UIMainDlg.xml", "UIWorkDlg.xml", "UISettingDlg.xml", "UILeakSettingDlg.xml",
    "UIPatchFilterDlg.xml", "UIPatchSlectedDlg.xml", "UITestProxyDlg.xml", "UIMsgDlg.xml",
    "scrollbar.xml", "back_image.png", "back_yuan_image.png", "btn_close_normal.png",
    "btn_image.png", "btn_step_image.png", "btn_test_image.png", "checkbox_image.png",
    "Expand.png", "Expand_Push.png", "fg.png", "logo.png", "upd_logo.png",
    "notice_ok_image.png", "notice_error_image.png", "option_image.png",
    "process_back_image.png", "process_fore_image.png", "scrollbar.bmp", "search_patchid.png",
    "step_logo.png", "wait_download.png", "orvlineupd_cn.xml", "orvlineupd_tn.xml",
    "orvlineupd_en.xml"};

TEST(SkinArchive, HoldsExactlyTheEntriesAtTheRoot) {
  auto entries = skintest::ReadZip(ORV_SKIN_ZIP_PATH);
  ASSERT_EQ(entries.size(), 33u);
  std::set<std::string> names;
  for (const auto& e : entries) {
    EXPECT_EQ(e.name.find('/'), std::string::npos) << e.name;
    EXPECT_FALSE(e.data.empty()) << e.name;
    names.insert(e.name);
  }
  EXPECT_EQ(names, kExpectedEntries);
}

TEST(SkinArchive, LinkedResourceIsTheBuiltArchiveAndTheIconIsThere) {
  auto zip = platform::FindResource(platform::kZipResourceType, platform::kSkinArchiveId);
  std::string built = skintest::ReadFile(ORV_SKIN_ZIP_PATH);
  ASSERT_FALSE(built.empty());
  ASSERT_EQ(zip.size(), built.size());
  EXPECT_TRUE(std::equal(zip.begin(), zip.end(), built.begin(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  auto icon = platform::FindResource(platform::kIconResourceType, platform::kAppIconId);
  std::string iconBytes(icon.begin(), icon.end());
  EXPECT_EQ(skintest::ImageSize(iconBytes), std::make_pair(48, 48));
  EXPECT_TRUE(platform::FindResource(platform::kZipResourceType, 131).empty());
}

TEST(SkinArchive, PackingAgainGivesIdenticalBytes) {
  char tmpl[] = "/tmp/orv_skin_repack_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string src = ORV_SKIN_SOURCE_DIR;
  // Same inputs, new folder, a later moment: only the fixed time stamps may reach the bytes.
  const std::string cmd =
      std::string("'") + ORV_CMAKE_COMMAND + "' -DSOURCE_DIR='" + src + "/res' -DIMAGE_DIR='" +
      ORV_SKIN_IMAGE_DIR + "' -DSTAGE_DIR='" + dir + "/stage' -DOUTPUT='" + dir + "/skin.zip'" +
      " -DENTRY_LISTS='" + ORV_SKIN_ENTRY_LISTS + "' -P '" + src + 
      "/PackSkin.cmake'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string again = skintest::ReadFile(dir + "/skin.zip");
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(again.empty());
  EXPECT_TRUE(again == skintest::ReadFile(ORV_SKIN_ZIP_PATH));
}

TEST(SkinArchive, EveryImageEntryIsAReadableImage) {
  for (const auto& e : skintest::ReadZip(ORV_SKIN_ZIP_PATH)) {
    if (e.name.ends_with(".xml")) continue;
    auto [w, h] = skintest::ImageSize(e.data);
    EXPECT_GT(w, 0) << e.name;
    EXPECT_GT(h, 0) << e.name;
  }
}

}  // namespace
