// Fixture for settings tests: "the executable" lives in a temporary folder (so Config.ini, the
// data folder and the log are all below it), the clock is fixed, and the log can be read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OrvOfflineUpd");
    platform::SetClockForTesting([] {
      platform::LocalTime t;
      t.year = 2022, t.month = 3, t.day = 31, t.hour = 12;
      return t;
    });
    Logger::ResetForTesting();
    Logger::SetMaxLevel(3);
  }
  void TearDown() override {
    Logger::ResetForTesting();
    Logger::SetMaxLevel(2);
    platform::SetClockForTesting({});
    platform::SetModuleFileNameForTesting(L"");
  }
  std::wstring ini() const { return dir_.Wide("data/inst/Config.ini"); }
  std::filesystem::path iniFile() const { return dir_ / "data/inst/Config.ini"; }
  void SetIni(const std::string& bytes) { testsupport::WriteFile(iniFile(), bytes); }
  ConfigStore Fresh() const {
    ConfigStore s;
    s.Load(ini());
    return s;
  }
  std::wstring Log() const {
    const std::string bytes = testsupport::ReadFile(dir_ / "OrvOfflineUpd.log");
    return bytes.size() < 2 ? std::wstring() : platform::Utf16LeToWide(std::string_view(bytes).substr(2));
  }
  bool LogHas(const std::wstring& level, const std::wstring& text) const {
    const std::wstring log = Log();
    size_t at = 0;
    while ((at = log.find(L"[" + level + L"] ", at)) != std::wstring::npos) {
      const size_t end = log.find(L"\r\n", at);
      if (log.substr(at, end - at).find(text) != std::wstring::npos) return true;
      at = end;
    }
    return false;
  }

  testsupport::TempDir dir_;
};
