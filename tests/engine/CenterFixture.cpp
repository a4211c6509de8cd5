// The emulated-center fixture.
#include "tests/engine/CenterFixture.h"

#include <iostream>

#include "engine/MessageBoxHook.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

// The CA and its folder are shared by every test of the suite: made once in SetUpTestSuite,
// released in TearDownTestSuite.
std::optional<testpeer::TestCa> CenterFixture::ca_;
std::unique_ptr<testsupport::TempDir> CenterFixture::caDir_;

void CenterFixture::SetUpTestSuite() {
  caDir_ = std::make_unique<testsupport::TempDir>();
  // Create can fail and leave ca_ empty; SetUp then fails each test with a message instead of
  // using an empty optional.
  ca_ = testpeer::TestCa::Create(caDir_->Path());
}

void CenterFixture::TearDownTestSuite() {
  ca_.reset();
  caDir_.reset();
}

void CenterFixture::SetUp() {
  ASSERT_TRUE(ca_.has_value()) << "test CA could not be made";
  // The executable is pointed at the temporary folder first, so the log reset and the Config.ini
  // path that follow resolve inside that folder.
  dir_.PointExecutableHere("OfflineUpdTool");
  Logger::ResetForTesting();  // this test's own log, beside its executable
  ConfigStore& store = ConfigStore::Instance();
  store.Load(dir_.Wide("data/inst/Config.ini"));
  // The center is started before the settings are written, because SaveCenter needs the port it
  // was given.
  center_ = std::make_unique<peers::CenterEmulator>(ca_->serverCert, ca_->serverKey);
  ASSERT_TRUE(center_->Start());
  ASSERT_TRUE(store.SaveCenter(L"127.0.0.1", std::to_wstring(center_->Port()), oid_, id_));
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(ca_->caCert));
  SetSetting(L"TheMaxDateSize", L"MaxSize", L"1024");
  // A hook a previous test left behind would catch this test's message boxes; TearDown clears it
  // again.
  engine::SetMsgDlgHook(nullptr);
}

void CenterFixture::TearDown() {
  // After the center stops, the log is shown on failure; the logger and the module path are then
  // reset so the next test points nothing into this folder.
  if (center_) center_->Stop();
  // The tool's own log explains most failures; show it with the test's output.
  if (HasFailure()) std::cerr << "---- log\n" << LogText() << "----\n";
  engine::SetMsgDlgHook(nullptr);
  Logger::ResetForTesting();
  platform::SetModuleFileNameForTesting(L"");
}

void CenterFixture::SetSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  // A fatal assertion in this helper only returns from the helper; the calling test goes on
  // running, but it is marked failed.
  ASSERT_TRUE(ConfigStore::Instance().WriteValue(section, key, value));
}

std::wstring CenterFixture::Setting(const std::wstring& section, const std::wstring& key) {
  // "<missing>" lets a test tell an absent key from an empty value.
  return ConfigStore::Instance().ReadValue(section, key, L"<missing>");
}

void CenterFixture::SetAsset(const std::wstring& oid, const std::wstring& id) {
  // Both the fixture's copy, which AssetFolder uses, and the store's in-memory values change;
  // nothing is written to the settings file here.
  oid_ = oid;
  id_ = id;
  ConfigStore::Instance().oid = oid;
  ConfigStore::Instance().id = id;
}

void CenterFixture::RunTask(CLogic& engine, EventRecorder& recorder, int task, int lastEvent) {
  // Watching starts before the task, so an event raised at once is not missed.
  recorder.Watch(&engine);
  engine.StartTask(task);
  ASSERT_TRUE(recorder.WaitFor(lastEvent)) << "no last event " << lastEvent;
  ASSERT_TRUE(WaitIdle(engine));
}

std::filesystem::path CenterFixture::AssetFolder() const {
  // With the defaults org1 and asset1 this is data/inst/update/org1_asset1 under the temporary
  // folder.
  return dir_ / "data/inst/update" / platform::WideToUtf8(oid_ + L"_" + id_);
}

std::filesystem::path CenterFixture::ExperienceFolder() const { return AssetFolder() / "experience_improved_data"; }

std::string CenterFixture::LogText() const {
  std::string all;
  // Every .log file is read as UTF-16LE, converted to UTF-8 and appended in directory-iteration
  // order.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    if (entry.path().extension() == ".log")
      all += platform::WideToUtf8(platform::Utf16LeToWide(testsupport::ReadFile(entry.path())));
  }
  return all;
}
