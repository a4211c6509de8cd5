// Reading the standalone emulator's data file.
#include "tests/peers/center/CenterDataFile.h"

#include <fstream>
#include <sstream>

#include "tests/peers/center/CenterJson.h"

namespace peers {
namespace {

std::string Str(const rapidjson::Value& o, const char* name) {
  return (o.IsObject() && o.HasMember(name) && o[name].IsString()) ? o[name].GetString() : std::string();
}

bool LoadProducts(const rapidjson::Value& list, CenterState& state) {
  if (!list.IsArray()) return false;
  std::vector<CenterProduct> products;
  for (const auto& p : list.GetArray()) {
    products.push_back({Str(p, "id"), Str(p, "base_version"), Str(p, "channel_id"), std::nullopt});
  }
  state.SetProducts(std::move(products));
  return true;
}

bool LoadOrgs(const rapidjson::Value& list, CenterState& state) {
  if (!list.IsArray()) return false;
  std::vector<std::pair<std::string, std::vector<CenterAsset>>> orgs;
  for (const auto& o : list.GetArray()) {
    std::vector<CenterAsset> assets;
    if (o.IsObject() && o.HasMember("assets") && o["assets"].IsArray()) {
      for (const auto& a : o["assets"].GetArray()) assets.push_back({Str(a, "oid"), Str(a, "id")});
    }
    orgs.emplace_back(Str(o, "id"), std::move(assets));
  }
  state.SetOrganisations(std::move(orgs));
  return true;
}

bool LoadPartitions(const rapidjson::Value& list, CenterState& state) {
  if (!list.IsArray()) return false;
  for (const auto& p : list.GetArray()) {
    if (!p.IsObject() || !p.HasMember("partition") || !p["partition"].IsInt()) return false;
    const int32_t number = p["partition"].GetInt();
    const int64_t first = (p.HasMember("first_offset") && p["first_offset"].IsInt64()) ? p["first_offset"].GetInt64() : 0;
    if (p.HasMember("generate") && p["generate"].IsObject()) {
      const auto& g = p["generate"];
      if (!g.HasMember("count") || !g["count"].IsInt64() || !g.HasMember("size") || !g["size"].IsUint()) return false;
      state.AddGeneratedMessages(number, first, g["count"].GetInt64(), g["size"].GetUint());
    } else if (p.HasMember("messages") && p["messages"].IsArray()) {
      std::vector<std::string> messages;
      for (const auto& m : p["messages"].GetArray()) {
        if (m.IsString()) messages.emplace_back(m.GetString(), m.GetStringLength());
      }
      state.AddMessages(number, first, std::move(messages));
    }
  }
  return true;
}

std::optional<CenterEndpoint> EndpointNamed(const std::string& name) {
  static const std::pair<const char*, CenterEndpoint> kNames[] = {
      {"PlatformVersion", CenterEndpoint::PlatformVersion}, {"InterfaceProbe", CenterEndpoint::InterfaceProbe},
      {"ProductCount", CenterEndpoint::ProductCount},       {"ProductPage", CenterEndpoint::ProductPage},
      {"ProductVersion", CenterEndpoint::ProductVersion},   {"PlanFlag", CenterEndpoint::PlanFlag},
      {"ExperienceData", CenterEndpoint::ExperienceData},   {"ConsumeMark", CenterEndpoint::ConsumeMark},
      {"ObjectStoreKey", CenterEndpoint::ObjectStoreKey},   {"PacketSync", CenterEndpoint::PacketSync},
      {"PatchNotice", CenterEndpoint::PatchNotice},         {"Organisations", CenterEndpoint::Organisations},
      {"Assets", CenterEndpoint::Assets}};
  for (const auto& [text, endpoint] : kNames) {
    if (name == text) return endpoint;
  }
  return std::nullopt;
}

bool LoadFaults(const rapidjson::Value& list, CenterState& state) {
  if (!list.IsArray()) return false;
  for (const auto& f : list.GetArray()) {
    auto endpoint = EndpointNamed(Str(f, "endpoint"));
    if (!endpoint) return false;
    CenterFault fault;
    if (f.HasMember("status") && f["status"].IsInt()) fault.status = f["status"].GetInt();
    fault.body = Str(f, "body");
    if (f.HasMember("times") && f["times"].IsInt()) fault.times = f["times"].GetInt();
    if (f.HasMember("cut") && f["cut"].IsBool()) fault.cut = f["cut"].GetBool();
    if (f.HasMember("delay_ms") && f["delay_ms"].IsInt()) fault.delayMs = f["delay_ms"].GetInt();
    state.SetFault(*endpoint, fault);
  }
  return true;
}

}  // namespace

bool LoadCenterDataFile(const std::string& path, CenterState& state, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document doc;
  doc.Parse(text.str().c_str());
  if (doc.HasParseError() || !doc.IsObject()) {
    error = "not a JSON object: " + path;
    return false;
  }
  if (doc.HasMember("platform_version") && doc["platform_version"].IsString())
    state.SetPlatformVersion(doc["platform_version"].GetString());
  if (doc.HasMember("plan_flag") && doc["plan_flag"].IsBool()) state.SetPlanFlag(doc["plan_flag"].GetBool());
  if (doc.HasMember("object_store") && doc["object_store"].IsObject()) {
    const auto& o = doc["object_store"];
    state.SetStoreKeys({Str(o, "access_key_id"), Str(o, "secret_access_key"), Str(o, "session_token"),
                        Str(o, "bucket"), Str(o, "addr")});
  }
  if (doc.HasMember("products") && !LoadProducts(doc["products"], state)) error = "bad \"products\"";
  if (doc.HasMember("orgs") && !LoadOrgs(doc["orgs"], state)) error = "bad \"orgs\"";
  if (doc.HasMember("partitions") && !LoadPartitions(doc["partitions"], state)) error = "bad \"partitions\"";
  if (doc.HasMember("faults") && !LoadFaults(doc["faults"], state)) error = "bad \"faults\"";
  return error.empty();
}

}  // namespace peers
