// Size texts; see FormatByteSize.h.
#include "ui/FormatByteSize.h"

#include <charconv>

#include "foundation/Format.h"

namespace {

// "%.2f" without the process locale: std::to_chars is locale-independent and, like printf,
// rounds the exact binary value correctly.
std::wstring FixedTwo(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return L"0.00";
  return std::wstring(buf, res.ptr);
}

}  // namespace

std::wstring FormatByteSize(int64_t bytes) {
  constexpr int64_t kKB = 1024;
  constexpr int64_t kMB = 1048576;
  constexpr int64_t kGB = 1073741824;
  constexpr double kStep = 1.0 / 1024.0;
  int64_t v = bytes < 0 ? 0 : bytes;
  if (v <= kKB) return FormatW(L"%I64d Bytes", v);
  double d = static_cast<double>(v) * kStep;
  if (v <= kMB) return FixedTwo(d) + L"KB";
  d *= kStep;
  if (v <= kGB) return FixedTwo(d) + L" MB";
  d *= kStep;
  return FixedTwo(d) + L" GB";
}
