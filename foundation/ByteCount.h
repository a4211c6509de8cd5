// Byte counts that come from servers and descriptions: the largest size taken as a real file's,
// and a total that saturates instead of overflowing. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <limits>

// No package file of ours comes near 1 TiB; a larger size is a damaged or hostile answer.
constexpr uint64_t kMaxRealFileSize = 1ULL << 40;

inline bool IsRealFileSize(uint64_t size) { return size <= kMaxRealFileSize; }

// total + size, held at the largest int64_t instead of overflowing (a negative total counts as 0).
inline int64_t AddBytes(int64_t total, uint64_t size) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const uint64_t base = total > 0 ? static_cast<uint64_t>(total) : 0;
  return size >= kMax - base ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(base + size);
}
