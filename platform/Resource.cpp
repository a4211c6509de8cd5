// Table of the resources linked into the executable.
#include "platform/Resource.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, std::span<const uint8_t>> entries;
};

// Reached from static initialisers of other files, so it is built on first use and never destroyed.
Table& GetTable() {
  static Table* table = new Table;
  return *table;
}

}  // namespace

void RegisterResource(std::string_view type, int id, const uint8_t* data, size_t size) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.entries[{std::string(type), id}] = std::span<const uint8_t>(data, data ? size : 0);
}

std::span<const uint8_t> FindResource(std::string_view type, int id) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.entries.find({std::string(type), id});
  if (it == t.entries.end()) return {};
  return it->second;
}

}  // namespace platform
