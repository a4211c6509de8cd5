// SAX scan of a data file with constant memory.
#include "engine/ExperienceFileScan.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/Json.h"
#include "platform/Text.h"
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

namespace {

struct ShapeHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ShapeHandler> {
  int depth = 0;
  bool rootObject = false;
  bool keyIsTarget = false;
  bool inTarget = false;
  bool found = false;
  uint64_t rootMembers = 0;
  uint64_t targetKeys = 0;  // a root that names the array twice is ambiguous, never valid
  uint64_t entries = 0;

  // Every value start passes here before nesting changes.
  void Value() {
    if (inTarget && depth == 2) ++entries;
  }
  bool Default() {
    Value();
    keyIsTarget = false;
    return true;
  }
  bool StartObject() {
    if (depth == 0) rootObject = true;
    Value();
    keyIsTarget = false;
    return ++depth <= json::kMaxDepth;  // deeper is not JSON to us (see json::Parse)
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    Value();
    if (depth == 1 && keyIsTarget && !found) {
      found = true;
      inTarget = true;
    }
    keyIsTarget = false;
    return ++depth <= json::kMaxDepth;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    if (depth == 1) inTarget = false;
    return true;
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    if (depth == 1) {
      ++rootMembers;
      keyIsTarget = length == 24 && std::memcmp(str, "experience_improved_data", 24) == 0;
      if (keyIsTarget) ++targetKeys;
    }
    return true;
  }
};

bool EndsWithArrayClose(std::FILE* f, uint64_t size) {
  if (size < 2 || std::fseek(f, -2, SEEK_END) != 0) return false;
  char tail[2];
  return std::fread(tail, 1, 2, f) == 2 && tail[0] == ']' && tail[1] == '}';
}

std::FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

std::atomic<ExperienceFileOpener> g_opener{&OpenForReading};

// errno of the failure, never 0 (a failure that set none counts as an I/O error).
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

void SetExperienceFileOpenerForTesting(ExperienceFileOpener opener) {
  g_opener.store(opener != nullptr ? opener : &OpenForReading);
}

ExperienceFileShape ScanExperienceFile(const std::wstring& path) {
  ExperienceFileShape shape;
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(g_opener.load()(platform::WideToUtf8(path).c_str()), &std::fclose);
  if (!f) {
    shape.readError = LastError();
    return shape;
  }
  char buffer[65536];
  errno = 0;  // the stream reads its first block at once
  rapidjson::FileReadStream stream(f.get(), buffer, sizeof(buffer));
  ShapeHandler handler;
  rapidjson::Reader reader;
  const bool parsed = !reader.Parse<json::kParseFlags>(stream, handler).IsError();
  // The stream takes a failed read for the end of the text: such a file was not read, so
  // nothing can be said about its content.
  if (std::ferror(f.get())) {
    shape.readError = LastError();
    return shape;
  }
  shape.valid = parsed && handler.rootObject && handler.found && handler.targetKeys == 1;
  if (!shape.valid) return shape;
  shape.entries = handler.entries;
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long end = std::ftell(f.get());
    shape.size = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  // The stream reads a NUL byte as its end: the parse must have used every byte of the file,
  // or text behind a NUL would pass unseen (and entries appended there would vanish).
  if (static_cast<uint64_t>(stream.Tell()) != shape.size) {
    shape = ExperienceFileShape();
    return shape;
  }
  shape.spliceable = handler.rootMembers == 1 && EndsWithArrayClose(f.get(), shape.size);
  return shape;
}
