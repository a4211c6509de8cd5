// Mark list texts to and from the partition map.
#include <climits>
#include <vector>

#include "engine/ExperienceMarks.h"

namespace {

bool Blank(const std::wstring& s) { return s.find_first_not_of(L" \t") == std::wstring::npos; }

// Pieces between commas; runs of commas, a final comma and blank pieces (the cleared state is a
// single space) give nothing.
std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  std::wstring current;
  for (wchar_t c : text) {
    if (c == L',') {
      if (!Blank(current)) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Blank(current)) pieces.push_back(std::move(current));
  return pieces;
}

}  // namespace

int32_t AtoiLike(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void ParseMarkLists(const std::wstring& partitions, const std::wstring& offsets, PartitionMap& map) {
  const auto p = SplitAtCommas(partitions);
  const auto o = SplitAtCommas(offsets);
  for (size_t i = 0; i < p.size() && i < o.size(); ++i) map[AtoiLike(p[i])] = AtoiLike(o[i]);
}

std::pair<std::wstring, std::wstring> FormatMarkLists(const PartitionMap& map) {
  std::wstring partitions, offsets;
  for (const auto& [partition, offset] : map) {
    partitions += std::to_wstring(partition) + L",";
    offsets += std::to_wstring(offset) + L",";
  }
  return {partitions, offsets};
}
