// Sizing, pull worker, pages to entries.
#include "engine/ExperiencePages.h"

#include <map>

#include "engine/CenterHttp.h"
#include "engine/ExperienceShared.h"
#include "engine/Json.h"
#include "foundation/HttpClient.h"

PullSizing SizingForProbe(uint64_t probeBytes) {
  if (probeBytes <= 20480) return {5, 10};
  if (probeBytes <= 40960) return {5, 5};
  if (probeBytes <= 102400) return {5, 1};
  return {1, 1};
}

void ExperiencePullThreadProc(std::string url, int32_t quota, const std::atomic<bool>* cancel) {
  const HttpClient::CancelScope cancelScope(cancel);
  for (int32_t i = 0; i < quota; ++i) {
    std::string text;
    if (!center::GetQuiet(url, &text)) {
      if (HttpClient::LastFailure() == HttpFailure::Cancelled) return;
      std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
      ExperienceRequestFailed = true;
      ExperienceErrorText = std::move(text);
      return;
    }
    if (text.size() < kMinKeptReplyBytes) return;
    std::lock_guard<std::mutex> lock(ExperienceQueueMutex);
    ExperiencePageQueue.push_back(std::move(text));
  }
}

namespace {

using RowMap = std::map<std::pair<int32_t, int32_t>, std::string>;

void AddRows(const std::string& page, RowMap& rows) {
  rapidjson::Document doc;
  if (!json::Parse(page, doc)) return;
  const rapidjson::Value* list = json::ArrayMember(doc, "rows");
  if (list == nullptr) return;
  for (const auto& row : list->GetArray()) {
    if (!row.IsArray() || row.Size() < 4) continue;
    auto partition = json::AsInt32(row[1]);
    auto offset = json::AsInt32(row[2]);
    if (!partition || !offset || !row[3].IsString()) continue;
    rows.try_emplace({*partition, *offset}, row[3].GetString(), row[3].GetStringLength());
  }
}

}  // namespace

std::vector<ExperienceEntry> PagesToEntries(const std::deque<std::string>& pages, PartitionMap& marks) {
  RowMap rows;
  for (const auto& page : pages) AddRows(page, rows);
  std::vector<ExperienceEntry> entries;
  for (auto& [key, message] : rows) {
    auto mark = marks.find(key.first);
    if (mark != marks.end() && mark->second >= key.second) continue;
    marks[key.first] = key.second;
    entries.push_back({key.first, key.second, std::move(message)});
  }
  return entries;
}
