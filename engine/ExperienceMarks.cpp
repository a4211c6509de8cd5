// Mark sections of the settings file.
#include "engine/ExperienceMarks.h"

#include "engine/AssetSettings.h"

void ReadExperienceMarks(PartitionMap& map, bool upload, const std::wstring& assetName) {
  ParseMarkLists(asset::MarkPartitions(upload, assetName), asset::MarkOffsets(upload, assetName), map);
}

void WriteExperienceMarks(const PartitionMap& map, bool upload, const std::wstring& assetName) {
  if (map.empty()) return;
  auto [partitions, offsets] = FormatMarkLists(map);
  asset::SetMarks(upload, partitions, offsets, assetName);
}

void ClearExperienceMarks(bool upload, const std::wstring& assetName) {
  asset::SetMarks(upload, L" ", L" ", assetName);
}
