// Makes the opening of one experience-data file fail as it does for a file of another user
// (EACCES), which a test running as root cannot get from file modes. Other files open normally.
// One at a time per test program; the previous opener comes back when the guard ends.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/ExperienceFileScan.h"

class RefusedOpen {
 public:
  // Refuses every path that ends in `nameSuffix`.
  explicit RefusedOpen(std::string nameSuffix) {
    Suffix() = std::move(nameSuffix);
    SetExperienceFileOpenerForTesting(&Open);
  }
  ~RefusedOpen() { SetExperienceFileOpenerForTesting(nullptr); }
  RefusedOpen(const RefusedOpen&) = delete;
  RefusedOpen& operator=(const RefusedOpen&) = delete;

 private:
  static std::string& Suffix() {
    static std::string suffix;
    return suffix;
  }
  static std::FILE* Open(const char* path) {
    if (std::string_view(path).ends_with(Suffix())) {
      errno = EACCES;
      return nullptr;
    }
    return std::fopen(path, "rb");
  }
};
