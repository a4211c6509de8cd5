// A test fixture for the check-update task and the packet export: a temporary "executable" folder
// (so data/ and Config.ini land there), a test CA, an emulated upgrade platform and a download
// host, both HTTPS on 127.0.0.1, with the settings pointing at them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/CLogic.h"
#include "tests/engine/EventRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/peers/platform/PlatformEmulator.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/peers/testserver/TestServer.h"

class CheckFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAppId = "1234567890123456789";
  static constexpr const char* kSignKey = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  void SetSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value);
  // Writes the asset section's keys (in this order) with their base versions.
  void SyncKeys(const std::vector<std::pair<std::wstring, std::wstring>>& keys);
  // Starts task 2 and waits (bounded) for `lastEvent` and for the engine to be idle.
  void RunCheck(CLogic& engine, EventRecorder& recorder, int lastEvent = LogicEvent::CheckFinished);

  std::filesystem::path AssetFolder() const;
  std::filesystem::path UpdateFolder() const { return dir_.Path() / "data/inst/update"; }
  // The whole log of this run, as UTF-8.
  std::string LogText() const;
  // A packet description with these files (URL, size text or none, MD5) and a target version.
  static std::string Description(const std::string& target, const std::vector<std::string>& urls,
                                 const std::string& size = "100");

  testsupport::TempDir dir_;
  std::unique_ptr<peers::PlatformEmulator> platform_;
  std::unique_ptr<testpeer::TestServer> host_;
  std::wstring oid_ = L"org1";
  std::wstring id_ = L"asset1";

 private:
  static std::optional<testpeer::TestCa> ca_;
  static std::unique_ptr<testsupport::TempDir> caDir_;
};

std::string ReadText(const std::filesystem::path& path);
