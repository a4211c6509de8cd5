// Resources linked into the executable (the skin archive, the window icon), looked up by
// type and numeric id. The data is registered once at program start by the generated
// resource library and lives until exit. Any thread may look resources up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

inline constexpr std::string_view kZipResourceType = "ZIPRES";
inline constexpr std::string_view kIconResourceType = "ICON";
inline constexpr int kSkinArchiveId = 130;
inline constexpr int kAppIconId = 108;

// Makes `size` bytes at `data` findable as (type, id). The bytes must live until exit.
// A second registration of the same (type, id) replaces the first.
void RegisterResource(std::string_view type, int id, const uint8_t* data, size_t size);

// The bytes of resource (type, id); an empty span when there is none (or it is empty).
std::span<const uint8_t> FindResource(std::string_view type, int id);

}  // namespace platform
