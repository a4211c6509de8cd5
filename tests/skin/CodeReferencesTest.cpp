// Every text id and image that the program's own code names exists in the skin.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "SkinArchive.h"

namespace {

TEST(CodeReferences, TextIdsAndImagesNamedInTheCodeExist) {
  std::map<std::string, std::string> entries;
  for (auto& e : skintest::ReadZip(ORV_SKIN_ZIP_PATH)) entries[e.name] = std::move(e.data);
  pugi::xml_document lang;
  const std::string& en = entries["orvlineupd_en.xml"];
  ASSERT_TRUE(lang.load_buffer(en.data(), en.size()));
  std::set<std::string> ids;
  for (auto t : lang.child("Res").children("Text")) ids.insert(t.attribute("id").value());

  static const std::regex kId(R"re("(ids_[A-Za-z0-9_\-]+)")re"), kImage(R"re("([A-Za-z_]+\.(png|bmp))")re");
  int files = 0;
  for (const char* folder : {"ui", "engine"}) {
    const std::filesystem::path root = std::filesystem::path(ORV_PROJECT_SOURCE_DIR) / folder;
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = f.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++files;
      const std::string code = skintest::ReadFile(f.path().string());
      for (std::sregex_iterator it(code.begin(), code.end(), kId), end; it != end; ++it)
        EXPECT_TRUE(ids.count((*it)[1])) << f.path() << " names the unknown text id " << (*it)[1];
      for (std::sregex_iterator it(code.begin(), code.end(), kImage), end; it != end; ++it)
        EXPECT_TRUE(entries.count((*it)[1])) << f.path() << " names the missing image " << (*it)[1];
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
