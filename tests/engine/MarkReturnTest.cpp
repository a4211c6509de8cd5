// Return of consumption marks against the emulated center: the mark requests in partition order,
// when the marks and data files are cleared or kept, and failed requests leaving them intact.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/MarkReturn.h"
#include "tests/engine/CenterFixture.h"

namespace {

using peers::CenterEndpoint;
using testsupport::WriteFile;

class MarkReturnTest : public CenterFixture {
 protected:
  std::wstring Section(bool upload) const {
    return std::wstring(upload ? L"partition_offset_Upload_" : L"partition_offset_Download_") + oid_ + L"_" + id_;
  }
  void SetMarks(bool upload, const std::wstring& partitions, const std::wstring& offsets) {
    SetSetting(Section(upload), L"partition", partitions);
    SetSetting(Section(upload), L"offset", offsets);
  }
  std::filesystem::path DataFile(int n) const {
    return ExperienceFolder() / ("experience_improved_data-" + std::to_string(n) + ".json");
  }
  void MakeDataFiles() {
    WriteFile(DataFile(0), "{\"experience_improved_data\":[]}");
    WriteFile(DataFile(1), "{\"experience_improved_data\":[]}");
  }
  std::vector<std::string> MarkBodies() {
    std::vector<std::string> out;
    for (const auto& r : State().Requests())
      if (r.path == "/v1/datasources/kafka_db/mark") out.push_back(r.body);
    return out;
  }
  // The stored marks are exactly what they were set to, and the data files are still there.
  void ExpectKept(const std::wstring& upParts, const std::wstring& upOffsets) {
    EXPECT_EQ(Setting(Section(true), L"partition"), upParts);
    EXPECT_EQ(Setting(Section(true), L"offset"), upOffsets);
    EXPECT_TRUE(std::filesystem::exists(DataFile(0)));
    EXPECT_TRUE(std::filesystem::exists(DataFile(1)));
  }
};

std::string Body(int partition, int offset) {
  return "{\"topic\":\"ty_kestrane_improvement_plan_pack\",\"consumer_group\":\"offline_tool\",\"partition\":" +
         std::to_string(partition) + ",\"offset\":" + std::to_string(offset) + "}";
}

TEST_F(MarkReturnTest, AllDeliveredPostsEachPartitionInOrderThenClearsAndDeletes) {
  // Written out of order on purpose: the requests still go in ascending partition order.
  SetMarks(true, L"1,0,", L"700,500,");
  SetMarks(false, L"0,1,", L"500,700,");
  MakeDataFiles();
  EXPECT_TRUE(engine::ReturnMarksToConsole());
  EXPECT_EQ(MarkBodies(), (std::vector<std::string>{Body(0, 500), Body(1, 700)}));
  for (bool upload : {true, false}) {
    EXPECT_EQ(Setting(Section(upload), L"partition"), L"");
    EXPECT_EQ(Setting(Section(upload), L"offset"), L"");
  }
  EXPECT_FALSE(std::filesystem::exists(DataFile(0)));
  EXPECT_FALSE(std::filesystem::exists(DataFile(1)));
}

TEST_F(MarkReturnTest, TopicAndGroupComeFromTheSettings) {
  SetSetting(L"Topic", L"Name", L"t\"1");
  SetSetting(L"ConsumerGroup", L"Name", L"组");
  SetMarks(true, L"3,", L"-1,");
  EXPECT_TRUE(engine::ReturnMarksToConsole());
  EXPECT_EQ(MarkBodies(),
            (std::vector<std::string>{"{\"topic\":\"t\\\"1\",\"consumer_group\":\"组\",\"partition\":3,\"offset\":-1}"}));
}

// Files and marks stay unless both lists hold the same partitions at the same offsets: a
// partition the pull stored but nothing posted still has entries that were never delivered.
TEST_F(MarkReturnTest, UndeliveredPartitionsKeepMarksAndFiles) {
  struct Case {
    const char* name;
    std::wstring upParts, upOffsets, downParts, downOffsets;
  } cases[] = {
      {"offset differs", L"0,2,", L"500,700,", L"0,2,", L"500,800,"},
      {"uploaded partition not stored", L"0,2,", L"500,700,", L"0,1,", L"500,700,"},
      {"no download marks", L"0,2,", L"500,700,", L" ", L" "},
      {"stored partition never posted", L"1,", L"700,", L"0,1,", L"1500,700,"},
      {"stored partition never posted, later", L"0,", L"500,", L"0,5,", L"500,9,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarks(true, c.upParts, c.upOffsets);
    SetMarks(false, c.downParts, c.downOffsets);
    MakeDataFiles();
    const size_t before = MarkBodies().size();
    EXPECT_TRUE(engine::ReturnMarksToConsole());
    EXPECT_EQ(MarkBodies().size(), before + static_cast<size_t>(std::count(c.upParts.begin(), c.upParts.end(), L',')));
    ExpectKept(c.upParts, c.upOffsets);
    EXPECT_EQ(Setting(Section(false), L"partition"), c.downParts == L" " ? L"" : c.downParts);
  }
}

TEST_F(MarkReturnTest, NoUsableUploadMarksSendNothingAndKeepEverything) {
  // A cleared section, and partitions without any offset to pair with.
  for (const auto& [parts, offsets] : {std::pair{L" ", L"1,2,"}, std::pair{L"0,1,", L" "}}) {
    SetMarks(true, parts, offsets);
    SetMarks(false, L"0,", L"1,");
    MakeDataFiles();
    EXPECT_FALSE(engine::ReturnMarksToConsole());
    EXPECT_EQ(State().CountRequests(CenterEndpoint::ConsumeMark), 0u);
    EXPECT_TRUE(std::filesystem::exists(DataFile(0)));
    EXPECT_EQ(Setting(Section(false), L"partition"), L"0,");
  }
}

TEST_F(MarkReturnTest, FailedRequestStopsAndKeepsEverythingSoTheNextRunRepeats) {
  struct Case {
    const char* name;
    peers::CenterFault fault;
  } cases[] = {
      {"status 500", {500, "{}", 1, false, 0, 1}},
      {"status 201", {201, "{}", 1, false, 0, 1}},
      {"cut connection", {200, std::string(4000, ' '), 1, true, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarks(true, L"0,1,2,", L"500,700,900,");
    SetMarks(false, L"0,1,2,", L"500,700,900,");
    MakeDataFiles();
    const size_t before = MarkBodies().size();
    // The first partition is accepted, the second fails, the third is never sent.
    State().SetFault(CenterEndpoint::ConsumeMark, c.fault);
    EXPECT_FALSE(engine::ReturnMarksToConsole());
    std::vector<std::string> bodies = MarkBodies();
    ASSERT_EQ(bodies.size(), before + 2);
    EXPECT_EQ(bodies[before], Body(0, 500));
    EXPECT_EQ(bodies[before + 1], Body(1, 700));
    ExpectKept(L"0,1,2,", L"500,700,900,");
    EXPECT_EQ(Setting(Section(false), L"offset"), L"500,700,900,");
  }
}

}  // namespace
