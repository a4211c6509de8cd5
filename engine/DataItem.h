// One row of the engine's work list: a product (data type), the patch item or the experience
// item. A plain value type; the work dialog addresses rows by their index in CLogic::items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "foundation/DownloadRecord.h"

// Names and keys that mark the two special items.
inline constexpr const wchar_t* kPatchItemName = L"ids_patch_file";
inline constexpr const wchar_t* kPatchItemKey = L"PatchFiles";
inline constexpr const wchar_t* kExperienceItemName = L"ids_e_i_data";

// The folder below an asset's folder that holds the unpacked patch lists.
inline std::wstring PatchFolderOf(const std::wstring& assetFolder) { return assetFolder + L"/patch"; }

struct DataItem {
  std::wstring name;     // text id of the display name
  std::wstring key;      // data-type id, "PatchFiles" or "ids_e_i_data"
  std::wstring version;  // version shown in the row
  int64_t totalBytes = 0;
  DataItemState state = DataItemState::Unchecked;
  bool selected = true;
  std::vector<DownloadRecord> files;
};
