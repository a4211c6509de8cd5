// The emulated Kafka data source: pages of rows [topic, partition, offset, message] read from
// the partitions in ascending order, from each consumer group's position.
#include <algorithm>
#include <tuple>

#include "tests/peers/center/CenterJson.h"
#include "tests/peers/center/CenterState.h"

namespace peers {

std::string CenterState::MessageLocked(int32_t partition, int64_t offset) {
  auto it = partitions_.find(partition);
  if (it == partitions_.end()) return std::string();
  const Partition& p = it->second;
  if (offset < p.firstOffset || offset >= p.End()) return std::string();
  if (p.generatedCount == 0) return p.messages[static_cast<size_t>(offset - p.firstOffset)];
  std::string text = "{\"p\":" + std::to_string(partition) + ",\"o\":" + std::to_string(offset) + ",\"d\":\"";
  const size_t tail = 2;  // closing quote and brace
  if (p.generatedSize > text.size() + tail) text.append(p.generatedSize - text.size() - tail, 'x');
  text += "\"}";
  return text;
}

std::string CenterState::ConsumeBody(const std::string& topic, const std::string& group, int count, bool peek) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quirks_.maxRowsPerPage >= 0) count = std::min(count, quirks_.maxRowsPerPage);
  std::vector<std::tuple<int32_t, int64_t>> rows;
  for (auto& [number, partition] : partitions_) {
    auto posIt = positions_.try_emplace({group, number}, partition.firstOffset).first;
    int64_t pos = posIt->second;
    while (static_cast<int>(rows.size()) < count && pos < partition.End()) rows.emplace_back(number, pos++);
    if (!peek && !quirks_.neverAdvance) posIt->second = pos;
    if (static_cast<int>(rows.size()) >= count) break;
  }
  if (quirks_.reverseRows) std::reverse(rows.begin(), rows.end());
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("rows");
  w.StartArray();
  for (const auto& [partition, offset] : rows) {
    const std::string message = MessageLocked(partition, offset);
    for (int copy = 0; copy < (quirks_.repeatRows ? 2 : 1); ++copy) {
      w.StartArray();
      WriteString(w, topic);
      w.Int(partition);
      w.Int64(offset);
      WriteString(w, message);
      w.EndArray();
    }
  }
  w.EndArray();
  w.EndObject();
  return Text(b);
}

}  // namespace peers
