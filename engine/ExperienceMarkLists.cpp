// Mark list texts to and from the partition map.
#include <vector>

#include "engine/ExperienceMarks.h"
#include "foundation/StringUtil.h"

namespace {

// Pieces between commas; runs of commas, a final comma and blank pieces (the cleared state is a
// single space) give nothing.
std::vector<std::wstring> MarkPieces(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  SplitString(text, pieces, L",");
  std::erase_if(pieces, [](const std::wstring& s) { return s.find_first_not_of(L" \t") == std::wstring::npos; });
  return pieces;
}

}  // namespace

void ParseMarkLists(const std::wstring& partitions, const std::wstring& offsets, PartitionMap& map) {
  const auto p = MarkPieces(partitions);
  const auto o = MarkPieces(offsets);
  for (size_t i = 0; i < p.size() && i < o.size(); ++i) map[ParseLeadingInt(p[i])] = ParseLeadingInt(o[i]);
}

PartitionMap HigherMarks(const PartitionMap& a, const PartitionMap& b) {
  PartitionMap out = a;
  for (const auto& [partition, offset] : b) {
    auto [it, inserted] = out.emplace(partition, offset);
    if (!inserted && it->second < offset) it->second = offset;
  }
  return out;
}

std::pair<std::wstring, std::wstring> FormatMarkLists(const PartitionMap& map) {
  std::wstring partitions, offsets;
  for (const auto& [partition, offset] : map) {
    partitions += std::to_wstring(partition) + L",";
    offsets += std::to_wstring(offset) + L",";
  }
  return {partitions, offsets};
}
