// A test fixture with a real emulated center: a temporary "executable" folder (so data/ and
// Config.ini land there), a test CA and an HTTPS center on 127.0.0.1 that the settings point at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/CLogic.h"
#include "tests/engine/EventRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/peers/center/CenterEmulator.h"
#include "tests/peers/testserver/TestCa.h"

class CenterFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes a key of the settings file.
  void SetSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value);
  std::wstring Setting(const std::wstring& section, const std::wstring& key);
  // Sets the stored Oid and Id (the asset).
  void SetAsset(const std::wstring& oid, const std::wstring& id);

  // Starts a task and waits (bounded) for its last event and for the engine to be idle.
  void RunTask(CLogic& engine, EventRecorder& recorder, int task, int lastEvent);

  // The tool's whole log of this test, as UTF-8.
  std::string LogText() const;

  std::filesystem::path AssetFolder() const;
  std::filesystem::path ExperienceFolder() const;

  peers::CenterState& State() { return center_->State(); }

  testsupport::TempDir dir_;
  std::unique_ptr<peers::CenterEmulator> center_;
  std::wstring oid_ = L"org1";
  std::wstring id_ = L"asset1";

 private:
  static std::optional<testpeer::TestCa> ca_;
  static std::unique_ptr<testsupport::TempDir> caDir_;
};
