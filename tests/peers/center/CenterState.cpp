// The emulated center's state and the bodies of its normal answers.
#include "tests/peers/center/CenterState.h"

#include <algorithm>

#include "tests/peers/center/CenterJson.h"

namespace peers {

void CenterState::SetPlatformVersion(std::string version) {
  std::lock_guard<std::mutex> lock(mutex_);
  platformVersion_ = std::move(version);
}
void CenterState::SetProducts(std::vector<CenterProduct> products) {
  std::lock_guard<std::mutex> lock(mutex_);
  products_ = std::move(products);
}
void CenterState::SetCountJson(std::optional<std::string> countJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  countJson_ = std::move(countJson);
}
void CenterState::SetPageLimit(int maxEntries) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageLimit_ = maxEntries;
}
std::string ObjectStoreKeyJson(const CenterStoreKeys& keys) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  const std::pair<const char*, const std::string*> members[] = {
      {"access_key_id", &keys.accessKeyId}, {"secret_access_key", &keys.secretAccessKey},
      {"session_token", &keys.sessionToken}, {"bucket", &keys.bucket}, {"addr", &keys.addr}};
  for (const auto& [name, value] : members) {
    w.Key(name);
    WriteString(w, *value);
  }
  w.EndObject();
  return Text(buffer);
}

void CenterState::SetStoreKeys(CenterStoreKeys keys) {
  std::lock_guard<std::mutex> lock(mutex_);
  storeKeys_ = std::move(keys);
}

std::string CenterState::StoreKeysBody() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ObjectStoreKeyJson(storeKeys_);
}

void CenterState::SetPlanFlag(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  planFlag_ = enabled;
}
void CenterState::SetOrganisations(std::vector<std::pair<std::string, std::vector<CenterAsset>>> orgs) {
  std::lock_guard<std::mutex> lock(mutex_);
  orgs_ = std::move(orgs);
}
void CenterState::AddMessages(int32_t partition, int64_t firstOffset, std::vector<std::string> messages) {
  std::lock_guard<std::mutex> lock(mutex_);
  Partition& p = partitions_[partition];
  p.firstOffset = firstOffset;
  p.messages = std::move(messages);
  p.generatedCount = 0;
}
void CenterState::AddGeneratedMessages(int32_t partition, int64_t firstOffset, int64_t count, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Partition& p = partitions_[partition];
  p.firstOffset = firstOffset;
  p.messages.clear();
  p.generatedCount = count;
  p.generatedSize = size;
}
void CenterState::SetQuirks(ExperienceQuirks quirks) {
  std::lock_guard<std::mutex> lock(mutex_);
  quirks_ = quirks;
}
void CenterState::SetFault(CenterEndpoint endpoint, CenterFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[endpoint] = std::move(fault);
}
void CenterState::ClearFault(CenterEndpoint endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(endpoint);
}

std::vector<CenterRequestRecord> CenterState::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CenterRequestRecord> out;
  for (const auto& r : requests_) out.push_back(r.second);
  return out;
}
size_t CenterState::CountRequests(CenterEndpoint endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                           [&](const auto& r) { return r.first == endpoint; }));
}
std::map<std::pair<std::string, int32_t>, int64_t> CenterState::ReturnedMarks() {
  std::lock_guard<std::mutex> lock(mutex_);
  return marks_;
}
std::string CenterState::MessageAt(int32_t partition, int64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return MessageLocked(partition, offset);
}

std::optional<CenterFault> CenterState::TakeFault(CenterEndpoint endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(endpoint);
  if (it == faults_.end()) return std::nullopt;
  if (it->second.after > 0) {
    --it->second.after;
    return std::nullopt;
  }
  CenterFault fault = it->second;
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return fault;
}
void CenterState::Record(CenterEndpoint endpoint, CenterRequestRecord record) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.emplace_back(endpoint, std::move(record));
}

std::string CenterState::PlatformVersionBody() {
  std::lock_guard<std::mutex> lock(mutex_);
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("version");
  WriteString(w, platformVersion_);
  w.EndObject();
  return Text(b);
}

std::string CenterState::CountBody() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (countJson_) return "{\"count\":" + *countJson_ + "}";
  return "{\"count\":\"" + std::to_string(products_.size()) + "\"}";
}

std::string CenterState::PageBody(int limit, int offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("list");
  w.StartArray();
  int n = 0;
  for (int i = std::max(offset, 0); i < static_cast<int>(products_.size()) && n < limit; ++i, ++n) {
    if (pageLimit_ >= 0 && n >= pageLimit_) break;
    w.StartObject();
    w.Key("id");
    WriteString(w, products_[static_cast<size_t>(i)].id);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return Text(b);
}

std::optional<std::string> CenterState::VersionBody(const std::string& productId) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& p : products_) {
    if (p.id != productId) continue;
    if (p.verBody) return *p.verBody;
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    w.Key("ver");
    w.StartObject();
    w.Key("base_version");
    WriteString(w, p.baseVersion);
    w.Key("channel_id");
    WriteString(w, p.channelId);
    w.EndObject();
    w.EndObject();
    return Text(b);
  }
  return std::nullopt;
}

std::string CenterState::PlanFlagBody() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::string("{\"meta\":{\"item_object\":{\"items\":{\"details\":{\"enable\":") +
         (planFlag_ ? "true" : "false") + "}}}}}";
}

std::string CenterState::OrganisationsBody() {
  std::lock_guard<std::mutex> lock(mutex_);
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("orgs");
  w.StartArray();
  for (const auto& o : orgs_) WriteString(w, o.first);
  w.EndArray();
  w.EndObject();
  return Text(b);
}

std::optional<std::string> CenterState::AssetsBody(const std::string& org) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& o : orgs_) {
    if (o.first != org) continue;
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    w.Key("assets");
    w.StartArray();
    for (const auto& a : o.second) {
      w.StartObject();
      w.Key("oid");
      WriteString(w, a.oid);
      w.Key("id");
      WriteString(w, a.id);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Text(b);
  }
  return std::nullopt;
}

void CenterState::Mark(const std::string& group, int32_t partition, int64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  marks_[{group, partition}] = offset;
}

}  // namespace peers
