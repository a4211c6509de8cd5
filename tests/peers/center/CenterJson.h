// RapidJSON for the emulated center, set up by the same header as the tool's own code (the
// definitions must be identical wherever RapidJSON is included in one program). The emulator
// keeps its own reads and writes: it stands for the other side of the wire, so it does not share
// the engine's JSON code.
#pragma once

#include <string>

#include "engine/RapidJson.h"

namespace peers {
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
inline void WriteString(JsonWriter& w, const std::string& s) {
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}
inline std::string Text(const rapidjson::StringBuffer& b) { return std::string(b.GetString(), b.GetSize()); }
}  // namespace peers
