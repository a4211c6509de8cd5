// A unique temporary folder per test, removed at the end; the "executable" can be pointed into
// it so data/ and the settings file land there.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/Process.h"
#include "platform/Text.h"

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_engine_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Makes the process believe its executable lives in this folder.
  void PointExecutableHere() const {
    platform::SetModuleFileNameForTesting(platform::Utf8ToWide((path_ / "OfflineUpdTool").string()));
  }

 private:
  std::filesystem::path path_;
};
