// RapidJSON for the emulated center, with the same assertion setting as the tool's own code
// (the definitions must be identical wherever RapidJSON is included in one program).
#pragma once

#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) ((void)0)
#endif
#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace peers {
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
inline void WriteString(JsonWriter& w, const std::string& s) {
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}
inline std::string Text(const rapidjson::StringBuffer& b) { return std::string(b.GetString(), b.GetSize()); }
}  // namespace peers
