// The relay upload of the experience item inside task 3: what is posted to the emulated relay,
// which entries are left out, the upload marks written, and a failing relay.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/ExperienceMarks.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/engine/CheckFixture.h"
#include "tests/engine/RefusedOpen.h"
#include "tests/peers/relay/RelayEmulator.h"
#include "tests/support/SystemTrust.h"

namespace {

// The relay has a CA of its own; the machine's store (SSL_CERT_FILE) trusts it in place of the
// fixture's one.
class RelayUploadTest : public CheckFixture {
 protected:
  static void SetUpTestSuite() {
    CheckFixture::SetUpTestSuite();
    relayCaDir_ = std::make_unique<testsupport::TempDir>();
    relayCa_ = testpeer::TestCa::Create(relayCaDir_->Path());
  }
  static void TearDownTestSuite() {
    relayCa_.reset();
    relayCaDir_.reset();
    CheckFixture::TearDownTestSuite();
  }
  void SetUp() override {
    CheckFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(relayCa_.has_value());
    relay_ = std::make_unique<peers::RelayEmulator>(relayCa_->serverCert, relayCa_->serverKey);
    ASSERT_TRUE(relay_->Start());
    testsupport::TrustForInternetHosts({relayCa_->caCert});
    SetSetting(L"ControlSetting", L"UploadCloudAddr", L"127.0.0.1");
    SetSetting(L"ControlSetting", L"UploadCloudPort", std::to_wstring(relay_->Port()));
  }
  void TearDown() override {
    if (relay_) relay_->Stop();
    CheckFixture::TearDown();
  }
  std::filesystem::path Folder() const { return AssetFolder() / "experience_improved_data"; }
  void WriteDataFile(int number, const std::string& entries) {
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / ("experience_improved_data-" + std::to_string(number) + ".json"), std::ios::binary)
        << "{\"experience_improved_data\":[" << entries << "]}";
  }
  static std::string Entry(int partition, int offset, const std::string& message = "\"7\"") {
    return "{\"partition\":" + std::to_string(partition) + ",\"offset\":" + std::to_string(offset) +
           ",\"msgPack\":" + message + "}";
  }
  static std::string Entries(int partition, int from, int to) {
    std::string out;
    for (int o = from; o <= to; ++o) out += (out.empty() ? "" : ",") + Entry(partition, o);
    return out;
  }
  std::wstring Asset() const { return oid_ + L"_" + id_; }
  // Runs task 3 on one selected experience item; returns the flag of the last event.
  uintptr_t RunUpload(DataItemState& state, bool cancelAtStart = false) {
    EventRecorder recorder;
    CLogic engine(&recorder);
    recorder.OnEvent([&engine, cancelAtStart](int code, uintptr_t) {
      if (cancelAtStart && code == LogicEvent::TransferItemStarted) engine.cancel.store(true);
    });
    DataItem item;
    item.key = kExperienceItemName;
    item.state = DataItemState::UploadPending;
    engine.items = {item};
    recorder.Watch(&engine);
    engine.StartTask(TaskType::DownloadData);
    EXPECT_TRUE(recorder.WaitFor(LogicEvent::TransferFinished));
    EXPECT_TRUE(WaitIdle(engine));
    state = engine.items[0].state;
    return recorder.CodesAndParams().back().second;
  }
  std::pair<std::wstring, std::wstring> UploadMarks() const {
    ConfigStore& store = ConfigStore::Instance();
    return {store.GetUploadPartition(Asset()), store.GetUploadOffset(Asset())};
  }
  std::unique_ptr<peers::RelayEmulator> relay_;
  static inline std::optional<testpeer::TestCa> relayCa_;
  static inline std::unique_ptr<testsupport::TempDir> relayCaDir_;
};

TEST_F(RelayUploadTest, PostsEntriesAboveTheMarksAndWritesTheNewMarks) {
  // Partition 0 marked at 10 and partition 1 at 5: only partition 0 has newer entries. Partition
  // 1 keeps its mark (a lost mark would post its entries again and never be returned).
  WriteExperienceMarks({{0, 10}, {1, 5}}, true, Asset());
  std::string first = Entries(0, 1, 250);  // 250 entries: chunks of 100, 100 and 50
  first += "," + Entry(1, 5);              // at its mark: not posted
  first += ",{\"partition\":\"2\",\"offset\":1,\"msgPack\":\"x\"},{\"partition\":2,\"offset\":1}";
  first += ",{\"partition\":2,\"offset\":2147483648,\"msgPack\":\"x\"},7";
  WriteDataFile(0, first);
  WriteDataFile(1, Entry(3, 7, "\"{\\\"a\\\":[1,2]}\"") + "," + Entry(3, 4, "\"not json\""));

  DataItemState state{};
  EXPECT_EQ(RunUpload(state), 1u);
  EXPECT_EQ(state, DataItemState::Uploaded);
  const std::vector<std::string> bodies = relay_->Bodies();
  EXPECT_EQ(bodies.size(), 240u + 2u);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "{\"msgPack\":7}"), 240);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "{\"msgPack\":{\"a\":[1,2]}}"), 1);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "{\"msgPack\":null}"), 1);
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"0,1,3,", L"250,5,7,"}));
  EXPECT_TRUE(std::filesystem::exists(Folder() / "experience_improved_data-0.json"));
}

TEST_F(RelayUploadTest, FailedPostFailsTheItemAndKeepsMarksAndData) {
  WriteExperienceMarks({{0, 3}}, true, Asset());
  WriteDataFile(0, Entries(0, 1, 20));
  relay_->FailNextPost(500, "relay down");
  DataItemState state{};
  EXPECT_EQ(RunUpload(state), 0u);
  EXPECT_EQ(state, DataItemState::UploadFailed);
  EXPECT_NE(LogText().find("Upload data failed... server error : [500:relay down]"), std::string::npos);
  EXPECT_EQ(relay_->Bodies().size(), 1u) << "the failing worker stops";
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"0,", L"3,"}));
  EXPECT_EQ(ReadText(Folder() / "experience_improved_data-0.json").size(),
            std::string("{\"experience_improved_data\":[" + Entries(0, 1, 20) + "]}").size());

  // The retry posts the same entries again and then records them.
  EXPECT_EQ(RunUpload(state), 1u);
  EXPECT_EQ(state, DataItemState::Uploaded);
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"0,", L"20,"}));
}

// A cancel ends the running posts at once: nothing more is posted and no mark moves past
// entries that were not posted.
TEST_F(RelayUploadTest, CancelPostsNothingMoreAndMovesNoMarkPastUnpostedEntries) {
  WriteDataFile(0, Entries(0, 1, 250));
  WriteDataFile(1, Entries(1, 1, 5));
  DataItemState state{};
  EXPECT_EQ(RunUpload(state, true), 0u);
  EXPECT_EQ(state, DataItemState::UploadFailed);
  EXPECT_TRUE(relay_->Bodies().empty()) << "the cancel came before the first post";
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"", L""}));
  EXPECT_NE(LogText().find("User has cancelled to upload experience improved data."), std::string::npos);
}

TEST_F(RelayUploadTest, NoDataFileAndNoEndpointSetting) {
  SetSetting(L"ControlSetting", L"UploadCloudAddr", L"");
  SetSetting(L"ControlSetting", L"UploadCloudPort", L"");
  DataItemState state{};
  EXPECT_EQ(RunUpload(state), 0u);
  EXPECT_EQ(state, DataItemState::UploadNotNeeded);
  EXPECT_NE(LogText().find("All local experience improved data has been uploaded , so do not need to upload."),
            std::string::npos);
  EXPECT_NE(LogText().find("No configure ip and port  by hand, so use the acquiescent address"), std::string::npos);
  EXPECT_TRUE(relay_->Bodies().empty());
}

// A data file that cannot be read fails the item: its entries cannot be posted, so neither it nor
// a later file is, and no mark passes over it.
TEST_F(RelayUploadTest, DamagedFileFailsTheItemAndNoMarkPassesIt) {
  const std::pair<const char*, std::string> damaged[] = {
      {"truncated", "{\"experience_improved_data\":["},
      {"no entry array", "{\"other\":[]}"},
      {"text behind a NUL", "{\"experience_improved_data\":[" + Entry(4, 4) + "]}" + std::string(1, '\0') + "x"},
      {"array named twice", "{\"experience_improved_data\":[],\"experience_improved_data\":[" + Entry(4, 4) + "]}"},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    SetSetting(L"partition_offset_Upload_" + Asset(), L"partition", L" ");
    SetSetting(L"partition_offset_Upload_" + Asset(), L"offset", L" ");
    WriteDataFile(0, Entries(4, 1, 3));
    std::ofstream(Folder() / "experience_improved_data-1.json", std::ios::binary | std::ios::trunc) << text;
    WriteDataFile(2, Entries(4, 5, 6));
    const size_t before = relay_->Bodies().size();
    DataItemState state{};
    EXPECT_EQ(RunUpload(state), 0u);
    EXPECT_EQ(state, DataItemState::UploadFailed);
    EXPECT_EQ(relay_->Bodies().size(), before + 3);  // file 0 only
    EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"4,", L"3,"}));
    EXPECT_NE(LogText().find("it and later files are not posted"), std::string::npos);
  }
}

// A data file that cannot be opened fails the item like a damaged one, and the log names the
// file and the system's error; the file stays as it was.
TEST_F(RelayUploadTest, UnreadableFileFailsTheItemWithTheSystemsError) {
  WriteDataFile(0, Entries(4, 1, 3));
  WriteDataFile(1, Entries(4, 4, 4));
  WriteDataFile(2, Entries(4, 5, 6));
  DataItemState state{};
  {
    const RefusedOpen refused("experience_improved_data-1.json");
    EXPECT_EQ(RunUpload(state), 0u);
  }
  EXPECT_EQ(state, DataItemState::UploadFailed);
  EXPECT_EQ(relay_->Bodies().size(), 3u);  // file 0 only
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"4,", L"3,"}));
  EXPECT_NE(LogText().find("experience_improved_data-1.json] cannot be read: Permission denied"), std::string::npos);
  EXPECT_EQ(ReadText(Folder() / "experience_improved_data-1.json"),
            "{\"experience_improved_data\":[" + Entry(4, 4) + "]}");
}

// Temporaries of rewrites are copies of data files: never posted, never counted.
TEST_F(RelayUploadTest, TemporaryCopiesAreNotPosted) {
  WriteDataFile(0, Entry(0, 1) + "," + Entry(0, 2));
  const std::string copy = "{\"experience_improved_data\":[" + Entry(0, 1) + "," + Entry(0, 2) + "," + Entry(0, 3) + "]}";
  std::ofstream(Folder() / "experience_improved_data-0.json.tmp-Ab12Cd", std::ios::binary) << copy;  // stale
  const std::string writing = ".experience_improved_data-0.json.tmp-" + std::to_string(getpid()) + "-Ab12Cd";
  std::ofstream(Folder() / writing, std::ios::binary) << copy;  // still being written
  DataItemState state{};
  EXPECT_EQ(RunUpload(state), 1u);
  EXPECT_EQ(relay_->Bodies().size(), 2u);
  EXPECT_EQ(UploadMarks(), (std::pair<std::wstring, std::wstring>{L"0,", L"2,"}));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "experience_improved_data-0.json.tmp-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(Folder() / writing));
}

// The center's CA file vouches for the center only: a relay whose CA is only there is refused,
// and the failure line says that the relay host's certificate was refused.
TEST_F(RelayUploadTest, CenterCaFileDoesNotVouchForTheRelay) {
  testsupport::TrustForInternetHosts({});
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(relayCa_->caCert));
  WriteExperienceMarks({{0, 3}}, true, Asset());
  WriteDataFile(0, Entries(0, 1, 20));
  DataItemState state{};
  RunUpload(state);
  EXPECT_NE(state, DataItemState::Uploaded);
  EXPECT_TRUE(relay_->Bodies().empty());
  EXPECT_NE(LogText().find("the certificate of host 127.0.0.1 was refused"), std::string::npos) << LogText();
}

}  // namespace
