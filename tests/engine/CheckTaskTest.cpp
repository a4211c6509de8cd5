// Task 2 (check update) against the emulated upgrade platform and a loopback download host: the
// events in order with their parameters, the items' states, versions and files, the patch
// library, the experience item, failures and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/CLogic.h"
#include "engine/MessageBoxHook.h"
#include "engine/PlatformNotice.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/engine/CheckFixture.h"
#include "tests/support/SystemTrust.h"
#include "tests/support/ZipBuilder.h"

namespace {

using Events = std::vector<std::pair<int, uintptr_t>>;

class CheckTaskTest : public CheckFixture {
 protected:
  void WriteExperience(const std::string& name, size_t bytes) {
    const std::filesystem::path folder = AssetFolder() / "experience_improved_data";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << std::string(bytes, 'x');
  }
};

TEST_F(CheckTaskTest, NothingSynchronized) {
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec, LogicEvent::CheckNotSynced);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::CheckNotSynced, 0}}));
  EXPECT_TRUE(rec.Events().back().busy);
  EXPECT_TRUE(engine.items.empty());
  // Keys present but no asset chosen: the same.
  SyncKeys({{L"norwen_win_client", L"1.0"}});
  ConfigStore::Instance().id.clear();
  EventRecorder rec2;
  CLogic engine2(&rec2);
  RunCheck(engine2, rec2, LogicEvent::CheckNotSynced);
  EXPECT_EQ(rec2.CodesAndParams(), (Events{{LogicEvent::CheckNotSynced, 0}}));
  EXPECT_TRUE(platform_->Requests().empty());
}

TEST_F(CheckTaskTest, ProductsAndExperienceItem) {
  SyncKeys({{L"norwen_win_client", L"1.0.0.1"}, {L"norwen_win_virus", L"2.0"}, {L"norwen_win_rule", L"4.0"},
            {L"ids_e_i_data", L"-"}});
  platform_->SetDescription("norwen_win_client",
                            Description("1.0.0.9", {"https://h.example/pkg/a.bin", "https://h.example/pkg/b.bin"}));
  platform_->SetDescription("norwen_win_virus", Description("2.5", {}));
  // norwen_win_rule has no description: its export is refused with 404.
  std::filesystem::create_directories(AssetFolder() / "patch");
  WriteExperience("experience_improved_data-1.json", 60);
  WriteExperience("experience_improved_data-2.json", 41);
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::CheckItemAdded, 0},
                                          {LogicEvent::CheckItemAdded, 1},
                                          {LogicEvent::CheckItemAdded, 2},
                                          {LogicEvent::CheckItemAdded, 3},
                                          {LogicEvent::CheckItemResult, 0},
                                          {LogicEvent::CheckItemResult, 1},
                                          {LogicEvent::CheckItemResult, 2},
                                          {LogicEvent::UploadCheckResult, 3},
                                          {LogicEvent::CheckFinished, 1}}));
  ASSERT_EQ(engine.items.size(), 4u);
  const DataItem& client = engine.items[0];
  EXPECT_EQ(client.name, L"norwen_win_client");
  EXPECT_EQ(client.state, DataItemState::Pending);
  EXPECT_EQ(client.files.size(), 2u);
  EXPECT_EQ(client.totalBytes, 200);
  EXPECT_EQ(client.version, L"1.0.0.9") << "a packet with files shows its target version";
  EXPECT_EQ(engine.items[1].state, DataItemState::NotNeeded);
  EXPECT_EQ(engine.items[1].version, L"2.0");
  EXPECT_EQ(engine.items[2].state, DataItemState::Unchecked);
  EXPECT_EQ(engine.items[2].version, L"-");
  EXPECT_EQ(engine.items[3].state, DataItemState::UploadPending);
  EXPECT_EQ(engine.items[3].totalBytes, 101);
  EXPECT_EQ(engine.platformVersion, "3.0.1");
  EXPECT_TRUE(std::filesystem::exists(AssetFolder() / "norwen_win_client.json"));
  EXPECT_FALSE(std::filesystem::exists(AssetFolder() / "norwen_win_rule.json"));
  EXPECT_FALSE(std::filesystem::exists(AssetFolder() / "patch")) << "no patch type: the patch folder goes";
  const auto requests = platform_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& r : requests) EXPECT_TRUE(r.signatureValid);
  EXPECT_NE(requests[1].body.find(R"("tessel_ver":"3.0.1","base_ver":"2.0")"), std::string::npos);
}

TEST_F(CheckTaskTest, ExperienceAtTheLimitAndPlatformVersionFallback) {
  SyncKeys({{L"ids_e_i_data", L"-"}, {L"norwen_win_client", L"1"}});
  WriteExperience("experience_improved_data-1.json", 100);
  ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"TesselPlatformVer", L"PlatformVer", std::nullopt));
  SetSetting(L"TesselVer", L"Ver", L"1.2");
  platform_->PushFault({500, "{\"code\":1}", false});
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::CheckItemAdded, 0},
                                          {LogicEvent::CheckItemAdded, 1},
                                          {LogicEvent::UploadCheckResult, 0},
                                          {LogicEvent::CheckItemResult, 1},
                                          {LogicEvent::CheckFinished, 0}}));
  EXPECT_EQ(engine.items[0].state, DataItemState::NotNeeded);
  EXPECT_EQ(engine.items[1].state, DataItemState::Unchecked);
  ASSERT_EQ(platform_->Requests().size(), 1u);
  EXPECT_NE(platform_->Requests()[0].body.find(R"("tessel_ver":"1.2")"), std::string::npos);
}

TEST_F(CheckTaskTest, BadDescriptionsFailOnlyTheirItem) {
  SyncKeys({{L"a_type", L"1"}, {L"b_type", L"1"}, {L"c_type", L"1"}, {L"d_type", L"1"}});
  platform_->SetDescription("a_type", "{\"packet_data\":{\"download_info\":[");
  platform_->SetDescription("b_type", R"({"packet_data":[]})");
  platform_->SetDescription("c_type", Description("2", {"https://h.example/../../../x"}));
  platform_->SetDescription("d_type", Description("2", {"https://h.example/d/ok.bin"}));
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::CheckFinished, 1}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.items[i].state, DataItemState::Unchecked) << i;
  EXPECT_EQ(engine.items[3].state, DataItemState::Pending);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "data/inst/x"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "x"));
}

// Missing platform credentials fail every check; the user is told which settings are missing,
// in one box per run (a second check in the same run shows none), and only when both are set
// does the check go out again.
TEST_F(CheckTaskTest, MissingCredentialsAreNamedInOneBoxPerRun) {
  SyncKeys({{L"a_type", L"1"}, {L"b_type", L"1"}});
  platform_->SetDescription("a_type", Description("2", {"https://h.example/a/ok.bin"}));
  platform_->SetDescription("b_type", Description("2", {"https://h.example/b/ok.bin"}));
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  engine::SetMsgDlgHook([&](void*, int, const std::wstring& message, const std::wstring& detail) {
    boxes.emplace_back(message, detail);
    return 1;
  });
  const struct {
    const wchar_t* missing;  // null: both set
    const wchar_t* detail;
  } cases[] = {{L"AppId", L"ids_platform_appid_missing"},
               {L"SignKey", L"ids_platform_signkey_missing"},
               {L"both", L"ids_platform_credentials_missing"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.missing));
    engine::ResetPlatformNoticesForTesting();
    boxes.clear();
    SetSetting(L"UpgradePlatform", L"AppId", platform::Utf8ToWide(kAppId));
    SetSetting(L"UpgradePlatform", L"SignKey", platform::Utf8ToWide(kSignKey));
    for (const wchar_t* key : {L"AppId", L"SignKey"}) {
      if (std::wstring(c.missing) == key || std::wstring(c.missing) == L"both") {
        ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"UpgradePlatform", key, std::nullopt));
      }
    }
    for (int run = 0; run < 2; ++run) {
      EventRecorder rec;
      CLogic engine(&rec);
      RunCheck(engine, rec);
      EXPECT_EQ(rec.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::CheckFinished, 0}));
    }
    EXPECT_EQ(boxes, (std::vector<std::pair<std::wstring, std::wstring>>{{L"ids_check_failed", c.detail}}));
  }
  EXPECT_TRUE(platform_->Requests().empty());
  boxes.clear();
  SetSetting(L"UpgradePlatform", L"AppId", platform::Utf8ToWide(kAppId));
  SetSetting(L"UpgradePlatform", L"SignKey", platform::Utf8ToWide(kSignKey));
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::CheckFinished, 1}));
  EXPECT_TRUE(boxes.empty());
  engine::SetMsgDlgHook(nullptr);
  engine::ResetPlatformNoticesForTesting();
}

// An upgrade platform whose certificate nobody vouches for: every item fails, and one box per
// run says that the certificate was refused.
TEST_F(CheckTaskTest, RefusedPlatformCertificateIsSaidOnce) {
  SyncKeys({{L"a_type", L"1"}, {L"b_type", L"1"}});
  platform_->SetDescription("a_type", Description("2", {"https://h.example/a/ok.bin"}));
  platform_->SetDescription("b_type", Description("2", {"https://h.example/b/ok.bin"}));
  testsupport::TrustForInternetHosts({});  // the test CA is no longer trusted for the platform
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  engine::SetMsgDlgHook([&](void*, int, const std::wstring& message, const std::wstring& detail) {
    boxes.emplace_back(message, detail);
    return 1;
  });
  engine::ResetPlatformNoticesForTesting();
  for (int run = 0; run < 2; ++run) {
    EventRecorder rec;
    CLogic engine(&rec);
    RunCheck(engine, rec);
    EXPECT_EQ(rec.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::CheckFinished, 0}));
  }
  EXPECT_EQ(boxes, (std::vector<std::pair<std::wstring, std::wstring>>{
                       {L"ids_check_failed", L"ids_platform_certificate_refused"}}));
  engine::SetMsgDlgHook(nullptr);
  engine::ResetPlatformNoticesForTesting();
}

TEST_F(CheckTaskTest, PatchTypeBringsThePatchLibrary) {
  SyncKeys({{L"norwen_win_patch", L"3.0"}});
  const std::string kList = R"({"patch_list":[{"kbid":"KB9","digest_list":["t1=3|https://h.example/k/9.msu"]}]})";
  const std::filesystem::path zip = dir_.Path() / "lib.zip";
  ASSERT_TRUE(testsupport::BuildZip(zip.string(), {testsupport::Entry("list1.json", kList)}));
  host_->SetFile("/patchlibsrv/LIB1.ZIP", ReadText(zip));
  host_->SetFile("/patchlib/lib2.zip", ReadText(zip));
  host_->SetFile("/patchlibsrv/list.json", "{}");
  platform_->SetDescription("norwen_win_patch",
                            Description("0", {host_->Url("/patchlibsrv/LIB1.ZIP"), host_->Url("/patchlib/lib2.zip"),
                                              host_->Url("/patchlibsrv/list.json")}));
  EventRecorder rec;
  CLogic engine(&rec);
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::CheckItemAdded, 0},
                                          {LogicEvent::CheckItemAdded, 1},
                                          {LogicEvent::CheckItemResult, 0},
                                          {LogicEvent::CheckItemResult, 1},
                                          {LogicEvent::CheckFinished, 1}}));
  ASSERT_EQ(engine.items.size(), 2u);
  EXPECT_EQ(engine.items[0].key, L"norwen_win_patch");
  EXPECT_EQ(engine.items[0].state, DataItemState::Pending);
  EXPECT_EQ(engine.items[1].name, L"ids_patch_file");
  EXPECT_EQ(engine.items[1].key, L"PatchFiles");
  EXPECT_EQ(engine.items[1].state, DataItemState::Pending);
  ASSERT_EQ(engine.items[1].files.size(), 1u);
  EXPECT_EQ(engine.items[1].files[0].kbid, "KB9");
  ASSERT_EQ(engine.patchList.size(), 1u);
  const auto requests = platform_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body.find(R"("channel_id":"norwen_win_patch","tessel_ver":"3.0.1","base_ver":"0.0.0.0")"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(AssetFolder() / "PatchFiles.json"));
  EXPECT_TRUE(std::filesystem::exists(UpdateFolder() / "PatchFiles/patchlibsrv/LIB1.ZIP"));
  EXPECT_EQ(ReadText(AssetFolder() / "patch/list1.json"), kList);
  EXPECT_TRUE(host_->Requests("/patchlib/lib2.zip").empty()) << "neither fetched nor measured";
  EXPECT_FALSE(std::filesystem::exists(UpdateFolder() / "PatchFiles/patchlib/lib2.zip"));
  EXPECT_FALSE(std::filesystem::exists(UpdateFolder() / "PatchFiles/patchlibsrv/list.json"));
}

// When every check failed (the platform's credentials missing, or the platform refusing them),
// the patch row says that its check failed, never that nothing is to be downloaded. Lists that an
// earlier check left in the patch folder are still offered. The task's flag follows the
// collection of the lists, so the dialog stays open for the experience data and the retry.
TEST_F(CheckTaskTest, PatchItemWhoseLibraryFailedShowsTheCheckFailure) {
  SyncKeys({{L"norwen_win_client", L"1"}, {L"norwen_win_patch", L"3.0"}});
  platform_->SetDescription("norwen_win_client", Description("2", {"https://h.example/d/a.bin"}));
  platform_->SetDescription("norwen_win_patch", Description("0", {}));
  engine::SetMsgDlgHook([](void*, int, const std::wstring&, const std::wstring&) { return 1; });
  const struct {
    const char* name;
    std::optional<std::wstring> signKey;  // nullopt: the key is missing
    bool earlierLists;
    DataItemState patchState;
  } cases[] = {
      {"credentials missing", std::nullopt, false, DataItemState::Unchecked},
      {"platform refuses", L"not-the-platforms-key", false, DataItemState::Unchecked},
      {"lists of an earlier check", L"not-the-platforms-key", true, DataItemState::Pending},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"UpgradePlatform", L"SignKey", c.signKey));
    if (c.earlierLists) {
      std::filesystem::create_directories(AssetFolder() / "patch");
      std::ofstream(AssetFolder() / "patch/list1.json")
          << R"({"patch_list":[{"kbid":"KB9","digest_list":["t1=3|https://h.example/k/9.msu"]}]})";
    }
    EventRecorder rec;
    CLogic engine(&rec);
    RunCheck(engine, rec);
    ASSERT_EQ(engine.items.size(), 3u);
    EXPECT_EQ(engine.items[0].state, DataItemState::Unchecked);
    EXPECT_EQ(engine.items[1].state, DataItemState::Unchecked);
    EXPECT_EQ(engine.items[2].name, L"ids_patch_file");
    EXPECT_EQ(engine.items[2].state, c.patchState);
    EXPECT_EQ(rec.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::CheckFinished, 1}));
  }
  for (const auto& r : platform_->Requests()) EXPECT_FALSE(r.signatureValid);
  engine::SetMsgDlgHook(nullptr);
  engine::ResetPlatformNoticesForTesting();
}

TEST_F(CheckTaskTest, CancelEndsTheCheckLoop) {
  SyncKeys({{L"norwen_win_client", L"1"}, {L"norwen_win_virus", L"1"}});
  platform_->SetDescription("norwen_win_client", Description("2", {"https://h.example/d/a.bin"}));
  platform_->SetDescription("norwen_win_virus", Description("2", {"https://h.example/d/b.bin"}));
  EventRecorder rec;
  CLogic engine(&rec);
  rec.OnEvent([&engine](int code, uintptr_t param) {
    if (code == LogicEvent::CheckItemResult && param == 0) engine.cancel = true;
  });
  RunCheck(engine, rec);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::CheckItemAdded, 0},
                                          {LogicEvent::CheckItemAdded, 1},
                                          {LogicEvent::CheckItemResult, 0},
                                          {LogicEvent::CheckFinished, 1}}));
  EXPECT_EQ(engine.items[0].state, DataItemState::Pending);
  EXPECT_EQ(engine.items[1].state, DataItemState::Unchecked);
  EXPECT_EQ(platform_->Requests().size(), 1u);
}

}  // namespace
