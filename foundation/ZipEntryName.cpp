// Zip entry name clean-up: works on path steps, so "../x", "a/../../x", "/abs", "C:x" and "..\x"
// all end up relative and inside the extraction folder.
#include "foundation/ZipEntryName.h"

#include <vector>

#include "foundation/PathCheck.h"

namespace {

std::vector<std::wstring> SplitSteps(const std::wstring& text) {
  std::vector<std::wstring> steps;
  std::wstring step;
  for (wchar_t c : text) {
    if (c == L'/' || c == L'\\') {
      steps.push_back(step);
      step.clear();
    } else {
      step.push_back(c);
    }
  }
  steps.push_back(step);
  return steps;
}

// A drive prefix is any character followed by ':' at the start of the name.
std::wstring DropDrivePrefixes(std::wstring name) {
  while (name.size() >= 2 && name[1] == L':') name.erase(0, 2);
  return name;
}

}  // namespace

std::wstring CleanZipEntryName(const std::wstring& stored) {
  std::vector<std::wstring> kept;
  for (const std::wstring& raw : SplitSteps(stored)) {
    std::wstring step = kept.empty() ? DropDrivePrefixes(raw) : raw;
    if (step.empty() || step == L".") continue;
    if (step == L"..") {
      kept.clear();  // everything up to and including the last ".." step is dropped
      continue;
    }
    kept.push_back(step);
  }
  std::wstring out;
  for (const auto& step : kept) {
    if (!out.empty()) out.push_back(L'/');
    out += step;
  }
  return out;
}

std::optional<std::wstring> ZipEntryTarget(const std::wstring& root, const std::wstring& cleaned) {
  if (cleaned.empty()) return std::nullopt;
  // The shared validator: every step a plain name, no existing step a symbolic link.
  return JoinUnderRoot(root, cleaned);
}
