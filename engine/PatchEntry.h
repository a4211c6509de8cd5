// One vulnerability patch as the patch dialogs show it. A plain value type.
#pragma once

#include <string>

struct PatchEntry {
  std::string kbid;
  std::wstring name;
  std::wstring description;
  std::wstring publishDate;
  bool selected = true;
};
