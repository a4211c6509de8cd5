// The "/selfupd" switch; see SelfUpdateFlag.h.
#include "ui/SelfUpdateFlag.h"

#include "platform/CommandLine.h"

std::atomic<bool> SelfUpdateFlag{false};

bool ContainsSelfUpdateSwitch(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& arg : arguments) {
    if (arg.find(L"/selfupd") != std::wstring::npos) return true;
  }
  return false;
}

void ParseSelfUpdateSwitch() {
  SelfUpdateFlag.store(ContainsSelfUpdateSwitch(platform::CommandLineArguments()));
}
