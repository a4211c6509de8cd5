// The per-partition marks of an asset's experience data, kept in the settings file: the
// download marks (how far the pull has stored) and the upload marks (how far the relay upload
// has posted). Each section holds "partition" and "offset", lists of decimals each followed by
// ",", paired by position. In memory the marks are a map from partition to offset.
// Task thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

using PartitionMap = std::map<int32_t, int32_t>;

// Adds the pairs of the two list texts to the map (a later occurrence of a partition wins;
// a partition without an offset at the same position is ignored).
void ParseMarkLists(const std::wstring& partitions, const std::wstring& offsets, PartitionMap& map);
// The two list texts of a map, in ascending partition order ("1,3," and "80,70,").
std::pair<std::wstring, std::wstring> FormatMarkLists(const PartitionMap& map);

// Per partition the higher offset of the two maps (a partition in only one keeps its offset).
PartitionMap HigherMarks(const PartitionMap& a, const PartitionMap& b);

// Settings access for the asset named `assetName` (Oid "_" Id).
void ReadExperienceMarks(PartitionMap& map, bool upload, const std::wstring& assetName);
// Writes both lists of a section at once; an empty map writes nothing.
void WriteExperienceMarks(const PartitionMap& map, bool upload, const std::wstring& assetName);
// Clears a section: both keys become a single space.
void ClearExperienceMarks(bool upload, const std::wstring& assetName);
