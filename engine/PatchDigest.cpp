// The fields of a patch file's digest entry: size, MD5, file hash and the download URL.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "engine/PatchList.h"
#include "foundation/StringUtil.h"

namespace {

// The value behind `tag` up to the next '|' (or the end); nothing when the tag is absent.
std::optional<std::string> TagValue(const std::string& lowered, const char* tag) {
  const size_t pos = lowered.find(tag);
  if (pos == std::string::npos) return std::nullopt;
  const size_t start = pos + std::char_traits<char>::length(tag);
  const size_t end = lowered.find('|', start);
  return lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

int64_t GetDigestSize(const std::string& lowered) {
  std::optional<std::string> value = TagValue(lowered, "t1=");
  if (!value) value = TagValue(lowered, "b2=");
  if (!value || value->empty()) return 0;
  int64_t size = 0;
  const auto result = std::from_chars(value->data(), value->data() + value->size(), size);
  return result.ec == std::errc() ? size : 0;
}

std::string GetDigestMd5(const std::string& lowered) { return TagValue(lowered, "b3=").value_or(""); }

std::string GetDigestHash(const std::string& lowered) { return TagValue(lowered, "t2=").value_or(""); }

std::string PickDigestUrl(const std::string& entry, const std::string& lowered) {
  size_t pos = lowered.find("http://");
  if (pos == std::string::npos) pos = lowered.find("https://");
  if (pos == std::string::npos || entry.size() != lowered.size()) return std::string();
  const size_t end = entry.find('|', pos);
  const std::string field = entry.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  std::vector<std::string> parts;
  SplitString(field, parts, ";");
  if (parts.size() <= 1) return field;
  for (const std::string& part : parts) {
    if (part.find("orvalle") != std::string::npos) return part;
  }
  return parts.front();
}
