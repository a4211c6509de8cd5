// The center's request paths and bodies.
#include "engine/CenterApi.h"

#include "engine/Json.h"

namespace center {

std::string InterfaceVersionOrDefault(const std::string& setting) {
  return setting.empty() ? std::string("V3") : setting;
}

std::string PlatformVersionUrl(const std::string& center, const std::string& interfaceVersion) {
  return "https://" + center + "/Packet" + interfaceVersion + "/GetTesselVersion";
}

std::string InterfaceProbeUrl(const std::string& center) {
  return "https://" + center + "/PacketV3/GetTesselVersion";
}

std::string ProductCountUrl(const std::string& center, const std::string& oid, const std::string& id) {
  return "https://" + center + "/upgrade/v1/asset/" + oid + "/" + id + "/product/0/list:count";
}

std::string ProductPageUrl(const std::string& center, const std::string& oid, const std::string& id,
                           int32_t limit, int32_t offset) {
  return "https://" + center + "/upgrade/v1/asset/" + oid + "/" + id +
         "/product/0/list:partially?limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset);
}

std::string ProductVersionUrl(const std::string& center, const std::string& oid, const std::string& id,
                              const std::string& productId) {
  return "https://" + center + "/upgrade/v1/asset/" + oid + "/" + id + "/product/" + productId + "/ver";
}

std::string PlanFlagUrl(const std::string& center, const std::string& oid, const std::string& id) {
  return "https://" + center + "/settings/v1/asset/" + oid + "/" + id + "/system/common.norwen.ueip/meta";
}

std::string ExperienceDataUrl(const std::string& center, const std::string& encodedQuery) {
  return "https://" + center + "/v1/datasources/kafka_db/name/data?query=" + encodedQuery;
}

std::string ConsumeMarkUrl(const std::string& center) {
  return "https://" + center + "/v1/datasources/kafka_db/mark";
}

std::string ObjectStoreKeyUrl(const std::string& center, const std::string& interfaceVersion) {
  return "https://" + center + "/File" + interfaceVersion + "/GetKey";
}

std::string PacketSyncUrl(const std::string& center, const std::string& interfaceVersion) {
  return "https://" + center + "/Packet" + interfaceVersion + "/SyncByDiff";
}

std::string PatchNoticeUrl(const std::string& center) {
  return "https://" + center + "/PatchV1/IsolationToolNotifyPatch";
}

std::string OrganisationsUrl(const std::string& address, const std::string& port) {
  return "https://" + address + ":" + port + "/org/v1/orgs:filter-filter";
}

std::string AssetsUrl(const std::string& address, const std::string& port, const std::string& orgId) {
  return "https://" + address + ":" + port + "/asset/v1/org/" + orgId + "/assets";
}

namespace {
// The topic and consumer group open every body of the Kafka data source.
void WriteNames(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& topic,
                const std::string& group) {
  w.Key("topic");
  w.String(topic.data(), static_cast<rapidjson::SizeType>(topic.size()));
  w.Key("consumer_group");
  w.String(group.data(), static_cast<rapidjson::SizeType>(group.size()));
}
}  // namespace

std::string ConsumeQuery(const std::string& topic, const std::string& group, int32_t count,
                         int32_t consumeOption) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  WriteNames(w, topic, group);
  w.Key("count");
  w.Int(count);
  w.Key("consume_option");
  w.Int(consumeOption);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ConsumeMarkBody(const std::string& topic, const std::string& group, int32_t partition,
                            int32_t offset) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  WriteNames(w, topic, group);
  w.Key("partition");
  w.Int(partition);
  w.Key("offset");
  w.Int(offset);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace center
