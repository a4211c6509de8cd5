// JSON parsing of outside input: nesting deep enough to exhaust a recursive parser's stack is a
// parse error like any other, at json::Parse and at every reader of files and replies over it.
#include <gtest/gtest.h>

#include <string>

#include "engine/ExperienceFileScan.h"
#include "engine/Json.h"
#include "engine/PacketList.h"
#include "engine/PatchList.h"
#include "engine/RelayUpload.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"

namespace {

std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

constexpr int kCrushing = 200000;  // far beyond what a recursive parser survives

TEST(Json, NestingTable) {
  struct Case {
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {Nested(json::kMaxDepth, "[", "1", "]"), true},
      {Nested(json::kMaxDepth + 1, "[", "1", "]"), false},
      {Nested(json::kMaxDepth, "{\"a\":", "1", "}"), true},
      {Nested(json::kMaxDepth + 1, "{\"a\":", "1", "}"), false},
      {Nested(kCrushing, "[", "", "]"), false},
      {Nested(kCrushing, "[", "", ""), false},  // unclosed as well
      {Nested(kCrushing, "{\"k\":[", "0", "]}"), false},
      // Brackets inside strings, escaped quotes included, are text, not nesting.
      {"{\"s\":\"" + std::string(kCrushing, '[') + "\"}", true},
      {"[\"\\\"" + std::string(2000, '{') + "\"]", true},
      {"[[1],[2],{\"a\":[3]}]", true},
  };
  for (const Case& c : cases) {
    rapidjson::Document doc;
    EXPECT_EQ(json::Parse(c.text, doc), c.parses) << c.text.substr(0, 40) << " (" << c.text.size() << " bytes)";
  }
  EXPECT_EQ(json::NestingDepth("[{\"a\":[]},[[]]]"), 3);
}

class JsonReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OfflineUpdTool");
    ConfigStore::Instance().Load(platform::Utf8ToWide((dir_.Path() / "data/inst/Config.ini").string()));
    Logger::ResetForTesting();
  }
  void TearDown() override {
    Logger::ResetForTesting();
    platform::SetModuleFileNameForTesting(L"");
  }
  std::wstring Write(const std::string& name, const std::string& text) {
    testsupport::WriteFile(dir_ / name, text);
    return dir_.Wide(name);
  }
  testsupport::TempDir dir_;
};

// Each reader of outside JSON refuses a crushing document as it refuses any text that is not JSON.
TEST_F(JsonReadersTest, EveryReaderRefusesCrushingNesting) {
  const std::string deep = Nested(kCrushing, "[", "", "]");
  DataItem item;
  item.key = L"t";
  EXPECT_FALSE(ParsePacketList(Write("desc.json", "{\"packet_data\":" + deep + "}").c_str(), &item, false, nullptr));
  EXPECT_TRUE(item.files.empty());

  PatchKbidMap kbids;
  PatchMap map;
  std::vector<DownloadRecord> records;
  EXPECT_FALSE(ParsePatchList(kbids, map, Write("list.json", "{\"patch_list\":" + deep + "}").c_str(), nullptr,
                              records, false));

  const std::wstring data = Write("experience_improved_data-0.json", "{\"experience_improved_data\":[" + deep + "]}");
  EXPECT_FALSE(ScanExperienceFile(data).valid);
  rapidjson::Document doc;
  EXPECT_EQ(ReadExperienceArray(data, doc), nullptr);

  // A stored message that nests too deep travels as null, as any message that is not JSON.
  rapidjson::Document entry;
  const std::string message = "{\"partition\":0,\"offset\":1,\"msgPack\":\"" + deep + "\"}";
  ASSERT_TRUE(json::Parse(message, entry));
  const std::optional<RelayEntry> relay = MakeRelayEntry(entry);
  ASSERT_TRUE(relay.has_value());
  EXPECT_EQ(relay->body, "{\"msgPack\":null}");
}

}  // namespace
