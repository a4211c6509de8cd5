// Task 0 against the emulated center: events and their order, work items, the settings written,
// the requests sent, and the answers that must neither loop nor crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "engine/CLogic.h"
#include "engine/MessageBoxHook.h"
#include "tests/engine/CenterFixture.h"

namespace {

using peers::CenterEndpoint;
using testsupport::WriteFile;
using Events = std::vector<std::pair<int, uintptr_t>>;

class SyncTaskTest : public CenterFixture {
 protected:
  std::wstring AssetSection() const { return oid_ + L"_" + id_; }
  void SetThreeProducts() {
    State().SetProducts({{"norwen_win_client", "1.0.0.1", "norwen_win_client", std::nullopt},
                         {"unknown_type", "9", "unknown_type", std::nullopt},
                         {"norwen_win_virus", "2.0", "norwen_win_virus", std::nullopt},
                         {"norwen_win_patch", "3.0", "norwen_win_patch", std::nullopt}});
  }
  // Runs the sync task to its end, also when it ends in a box without a last event: the engine's
  // destructor waits for the task.
  static void RunSyncToItsEnd(EventRecorder& rec) {
    CLogic engine(&rec);
    rec.Watch(&engine);
    engine.StartTask(TaskType::SyncData);
  }
};

TEST_F(SyncTaskTest, ProductsAndExperienceItem) {
  SetThreeProducts();
  State().SetPlanFlag(true);
  State().SetPlatformVersion("5.1.2");
  EventRecorder rec;
  CLogic engine(&rec);
  RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncItemAdded, 0},
                                          {LogicEvent::SyncItemAdded, 1},
                                          {LogicEvent::SyncItemAdded, 2},
                                          {LogicEvent::ExperienceItemAdded, 3},
                                          {LogicEvent::SyncFinished, 1}}));
  EXPECT_TRUE(rec.Events().back().busy);
  ASSERT_EQ(engine.items.size(), 4u);
  EXPECT_EQ(engine.items[1].key, L"norwen_win_virus");
  EXPECT_EQ(engine.items[1].version, L"2.0");
  EXPECT_EQ(engine.items[1].state, DataItemState::Unchecked);
  EXPECT_EQ(engine.items[3].name, L"ids_e_i_data");
  EXPECT_EQ(engine.items[3].state, DataItemState::Pending);
  EXPECT_EQ(engine.items[3].totalBytes, 0);
  EXPECT_EQ(engine.platformVersion, "5.1.2");
  EXPECT_EQ(engine.interfaceVersion, "V3");
  EXPECT_EQ(Setting(L"TesselPlatformVer", L"PlatformVer"), L"5.1.2");
  EXPECT_EQ(Setting(AssetSection(), L"norwen_win_client"), L"1.0.0.1");
  EXPECT_EQ(Setting(AssetSection(), L"norwen_win_patch"), L"3.0");
  EXPECT_EQ(Setting(AssetSection(), L"unknown_type"), L"<missing>");
  EXPECT_EQ(Setting(AssetSection(), L"ids_e_i_data"), L"-");
  // Two passes of count and page; one version request per known product.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductCount), 2u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductPage), 2u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductVersion), 3u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PlatformVersion), 1u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PlanFlag), 1u);
  for (const auto& r : State().Requests()) {
    if (r.path.find("list:partially") != std::string::npos) {
      EXPECT_EQ(r.query.substr(0, 8), "limit=4&");
    }
  }
}

// Counts that the listing cannot use end it after one count request, whatever else comes.
TEST_F(SyncTaskTest, UnusableCountsEndTheListing) {
  SetThreeProducts();
  for (const char* count : {"4", "\"0\"", "\"-3\"", "\"abc\"", "null", "{\"n\":1}"}) {
    SCOPED_TRACE(count);
    State().SetCountJson(std::string(count));
    EventRecorder rec;
    CLogic engine(&rec);
    const size_t before = State().CountRequests(CenterEndpoint::ProductCount);
    RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
    EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncFinished, 0}}));
    EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductCount) - before, 1u);
  }
}

// A center that sends the same page whatever the offset, an empty page with a positive count,
// or garbage: the listing ends.
TEST_F(SyncTaskTest, PagesThatWouldRepeatForEverEndTheListing) {
  SetThreeProducts();
  const char* pages[] = {"{\"list\":[{\"id\":\"norwen_win_client\"},{\"id\":\"x\"},{\"id\":\"y\"},{\"id\":\"z\"}]}",
                         "{\"list\":[]}", "{\"list\":{}}", "{\"list\":[1,\"a\",null,{\"id\":5}]}", "{\"list\":[", "not json"};
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    State().SetFault(CenterEndpoint::ProductPage, {200, page, -1});
    EventRecorder rec;
    CLogic engine(&rec);
    const size_t before = State().CountRequests(CenterEndpoint::ProductPage);
    const size_t versionsBefore = State().CountRequests(CenterEndpoint::ProductVersion);
    RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
    EXPECT_LE(State().CountRequests(CenterEndpoint::ProductPage) - before, 2u);
    // A repeated page adds none of its products a second time: one row, one event, one request.
    std::set<std::wstring> keys;
    for (const DataItem& item : engine.items) EXPECT_TRUE(keys.insert(item.key).second) << "duplicate row";
    size_t added = 0;
    for (const auto& [code, param] : rec.CodesAndParams()) added += code == LogicEvent::SyncItemAdded ? 1 : 0;
    EXPECT_EQ(added, engine.items.size());
    EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductVersion) - versionsBefore, engine.items.size());
  }
}

TEST_F(SyncTaskTest, BadVersionAnswersSkipTheProduct) {
  const char* bodies[] = {"{\"ver\":{\"base_version\":\"1\"}}", "{\"ver\":[\"1\",\"2\"]}",
                          "{\"ver\":{\"base_version\":1,\"channel_id\":\"norwen_win_client\"}}", "{\"ver\":", "",
                          "{\"ver\":{\"base_version\":\"1\",\"channel_id\":\"../evil\"}}",
                          "{\"ver\":{\"base_version\":\"1\",\"channel_id\":\"a=b\"}}",
                          "{\"ver\":{\"base_version\":\"1\",\"channel_id\":\"a;norwen_win_virus\"}}",
                          "{\"ver\":{\"base_version\":\"1\",\"channel_id\":\"\"}}"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    State().SetProducts({{"norwen_win_client", "", "", std::string(body)},
                         {"norwen_win_virus", "2.0", "norwen_win_virus", std::nullopt}});
    EventRecorder rec;
    CLogic engine(&rec);
    RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
    EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncItemAdded, 0}, {LogicEvent::SyncFinished, 1}}));
    ASSERT_EQ(engine.items.size(), 1u);
    EXPECT_EQ(engine.items[0].key, L"norwen_win_virus");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data/inst/evil"));
}

TEST_F(SyncTaskTest, PlatformVersionFailures) {
  struct Case {
    int status;
    const char* body;
    bool box;
  };
  const Case cases[] = {{500, "{\"code\":9}", false}, {500, "{\"code\":5}", true}, {500, "{\"code\":\"9\"}", true},
                        {500, "oops", false},         {500, "{}", false},        {200, "{\"version\":5}", false},
                        {200, "[", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    State().SetFault(CenterEndpoint::PlatformVersion, {c.status, c.body, 1});
    SetSetting(L"TesselPlatformVer", L"PlatformVer", L"old");
    int boxes = 0;
    engine::SetMsgDlgHook([&](void* parent, int type, const std::wstring& msg, const std::wstring& detail) {
      ++boxes;
      EXPECT_EQ(parent, nullptr);
      EXPECT_EQ(type, engine::kMsgDlgError);
      EXPECT_EQ(msg, L"ids_interface_error");
      EXPECT_EQ(detail, L"ids_get_down_version_failed");
      return 1;
    });
    EventRecorder rec;
    RunSyncToItsEnd(rec);
    EXPECT_EQ(boxes, c.box ? 1 : 0);
    if (c.box) {
      EXPECT_TRUE(rec.Events().empty());
      EXPECT_EQ(Setting(L"TesselPlatformVer", L"PlatformVer"), L"old");
    } else {
      EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncFinished, 0}}));
      EXPECT_EQ(Setting(L"TesselPlatformVer", L"PlatformVer"), L"");
    }
  }
}

// A center whose certificate the configured CA does not vouch for: the user is told so in one
// box, and nothing of the stored version changes.
TEST_F(SyncTaskTest, RefusedCenterCertificateIsSaidAsSuch) {
  const auto other = testpeer::TestCa::Create(dir_ / "other-ca");
  ASSERT_TRUE(other.has_value());
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(other->caCert));
  SetSetting(L"TesselPlatformVer", L"PlatformVer", L"old");
  std::vector<std::wstring> details;
  engine::SetMsgDlgHook([&](void*, int, const std::wstring& msg, const std::wstring& detail) {
    EXPECT_EQ(msg, L"ids_synchronization_failure");
    details.push_back(detail);
    return 1;
  });
  EventRecorder rec;
  RunSyncToItsEnd(rec);
  EXPECT_EQ(details, std::vector<std::wstring>{L"ids_center_certificate_refused"});
  EXPECT_TRUE(rec.Events().empty());
  EXPECT_EQ(Setting(L"TesselPlatformVer", L"PlatformVer"), L"old");
  EXPECT_TRUE(State().Requests().empty()) << "the center saw a request through a refused handshake";
}

TEST_F(SyncTaskTest, InterfaceVersionNamesThePath) {
  SetSetting(L"TesselInterfaceVer", L"InterfaceVer", L"V2");
  CLogic engine(nullptr);
  EXPECT_EQ(engine.GetUpdatePlatVersion(), "3.0.0");
  EXPECT_EQ(engine.interfaceVersion, "V2");
  ASSERT_EQ(State().Requests().size(), 1u);
  EXPECT_EQ(State().Requests()[0].path, "/PacketV2/GetTesselVersion");
  EXPECT_EQ(State().Requests()[0].method, "POST");
}

TEST_F(SyncTaskTest, PlanFlagAnswers) {
  const std::pair<const char*, bool> cases[] = {
      {"{\"meta\":{\"item_object\":{\"items\":{\"details\":{\"enable\":true}}}}}", true},
      {"{\"meta\":{\"item_object\":{\"items\":{\"details\":{\"enable\":1}}}}}", false},
      {"{\"meta\":{\"item_object\":{\"items\":[{\"details\":{\"enable\":true}}]}}}", false},
      {"{\"meta\":{\"item_object\":{\"items\":{\"details\":\"x\"}}}}", false},
      {"{\"meta\":null}", false},
      {"{\"meta\":{\"item_object\":{\"items\":{\"details\":{\"enable\":true}}}}", false},
  };
  for (auto [body, expected] : cases) {
    State().SetFault(CenterEndpoint::PlanFlag, {200, body, 1});
    EXPECT_EQ(CLogic::GetUserExperiencePlanFlag(), expected) << body;
  }
  State().SetFault(CenterEndpoint::PlanFlag, {500, "{}", 5});
  EXPECT_FALSE(CLogic::GetUserExperiencePlanFlag());
}

TEST_F(SyncTaskTest, ExperienceItemFromFolderSize) {
  State().SetPlanFlag(true);
  SetSetting(L"TheMaxDateSize", L"MaxSize", L"1");
  WriteFile(ExperienceFolder() / "experience_improved_data-0.json", std::string(1048000, 'x'));
  WriteFile(ExperienceFolder() / "sub/other", std::string(576, 'y'));
  // A temporary copy of a rewrite is not data: it counts neither in the size nor for the limit.
  WriteFile(ExperienceFolder() / (".experience_improved_data-0.json.tmp-" + std::to_string(getpid()) + "-Ab12Cd"),
            std::string(1048000, 'x'));
  SetSetting(AssetSection(), L"ids_e_i_data", L"stale");
  EventRecorder rec;
  CLogic engine(&rec);
  RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
  ASSERT_EQ(engine.items.size(), 1u);
  EXPECT_EQ(engine.items[0].state, DataItemState::NotNeeded);
  EXPECT_EQ(engine.items[0].totalBytes, 1048576);
  EXPECT_EQ(Setting(AssetSection(), L"ids_e_i_data"), L"-");
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::ExperienceItemAdded, 0}, {LogicEvent::SyncFinished, 0}}));
}

// A cancel ends the listing and sends no further request: the plan flag is not asked, so no
// experience item is added.
TEST_F(SyncTaskTest, CancelEndsTheListingAndSendsNoFurtherRequest) {
  SetThreeProducts();
  State().SetPlanFlag(true);
  EventRecorder rec;
  CLogic engine(&rec);
  rec.OnEvent([&](int code, uintptr_t) {
    if (code == LogicEvent::SyncItemAdded) engine.cancel.store(true);
  });
  RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFinished);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncItemAdded, 0}, {LogicEvent::SyncFinished, 1}}));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ProductVersion), 1u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PlanFlag), 0u);
}

TEST_F(SyncTaskTest, MissingOrUnusableSettingsFailAtOnce) {
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
      {L"", L"asset1", L"1024"}, {L"org1", L"", L"1024"}, {L"org1", L"asset1", L"0"},
      {L"..", L"asset1", L"1024"}, {L"org1", L"a/b", L"1024"}};
  for (auto [oid, id, maxSize] : cases) {
    SetAsset(oid, id);
    SetSetting(L"TheMaxDateSize", L"MaxSize", maxSize);
    EventRecorder rec;
    CLogic engine(&rec);
    RunTask(engine, rec, TaskType::SyncData, LogicEvent::SyncFailed);
    EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::SyncFailed, 0}}));
  }
  EXPECT_EQ(State().Requests().size(), 0u);
}

}  // namespace
