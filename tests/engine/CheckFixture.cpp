// The check-update fixture.
#include "tests/engine/CheckFixture.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/SystemTrust.h"

std::optional<testpeer::TestCa> CheckFixture::ca_;
std::unique_ptr<testsupport::TempDir> CheckFixture::caDir_;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void CheckFixture::SetUpTestSuite() {
  caDir_ = std::make_unique<testsupport::TempDir>();
  ca_ = testpeer::TestCa::Create(caDir_->Path());
}

void CheckFixture::TearDownTestSuite() {
  ca_.reset();
  caDir_.reset();
}

void CheckFixture::SetUp() {
  ASSERT_TRUE(ca_.has_value()) << "test CA could not be made";
  dir_.PointExecutableHere("OfflineUpdTool");
  ConfigStore& store = ConfigStore::Instance();
  store.Load(platform::Utf8ToWide((dir_.Path() / "data/inst/Config.ini").string()));
  platform_ = std::make_unique<peers::PlatformEmulator>(ca_->serverCert, ca_->serverKey, kAppId, kSignKey);
  ASSERT_TRUE(platform_->Start());
  host_ = std::make_unique<testpeer::TestServer>(testpeer::TestServer::Tls{ca_->serverCert, ca_->serverKey});
  ASSERT_TRUE(host_->Start());
  ASSERT_TRUE(store.SaveCenter(L"127.0.0.1", L"1", oid_, id_));
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(ca_->caCert));
  testsupport::TrustForInternetHosts({ca_->caCert});  // the upgrade platform and package hosts
  SetSetting(L"Test", L"CheckAddr", platform::Utf8ToWide(platform_->Address()));
  SetSetting(L"UpgradePlatform", L"AppId", platform::Utf8ToWide(kAppId));
  SetSetting(L"UpgradePlatform", L"SignKey", platform::Utf8ToWide(kSignKey));
  SetSetting(L"TesselPlatformVer", L"PlatformVer", L"3.0.1");
  Logger::ResetForTesting();
  Logger::SetMaxLevel(3);
}

void CheckFixture::TearDown() {
  if (platform_) platform_->Stop();
  if (host_) host_->Stop();
  if (HasFailure()) std::cerr << "---- log\n" << LogText() << "----\n";
  Logger::ResetForTesting();
  testsupport::TrustForInternetHosts({});
  platform::SetModuleFileNameForTesting(L"");
}

void CheckFixture::SetSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  ASSERT_TRUE(ConfigStore::Instance().WriteValue(section, key, value));
}

void CheckFixture::SyncKeys(const std::vector<std::pair<std::wstring, std::wstring>>& keys) {
  for (const auto& [key, version] : keys) SetSetting(oid_ + L"_" + id_, key, version);
}

void CheckFixture::RunCheck(CLogic& engine, EventRecorder& recorder, int lastEvent) {
  recorder.Watch(&engine);
  engine.StartTask(TaskType::CheckUpdate);
  ASSERT_TRUE(recorder.WaitFor(lastEvent)) << "no last event " << lastEvent;
  ASSERT_TRUE(WaitIdle(engine));
}

std::filesystem::path CheckFixture::AssetFolder() const {
  return UpdateFolder() / platform::WideToUtf8(oid_ + L"_" + id_);
}

std::string CheckFixture::LogText() const {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    if (entry.path().extension() == ".log")
      all += platform::WideToUtf8(platform::Utf16LeToWide(ReadText(entry.path())));
  }
  return all;
}

std::string CheckFixture::Description(const std::string& target, const std::vector<std::string>& urls,
                                      const std::string& size) {
  std::string files;
  for (const std::string& url : urls) {
    if (!files.empty()) files += ",";
    files += "{\"file_size\":\"" + size + "\",\"file_hash\":\"0123456789abcdef0123456789abcdef\",\"material_url\":\"" +
             url + "\",\"file_id\":\"id-" + std::to_string(files.size()) + "\"}";
  }
  return "{\"packet_data\":{\"full_packet_diff\":{\"target_version\":\"" + target + "\"},\"download_info\":[" + files +
         "]}}";
}
