// Packet sync and patch notice requests to the management center.
#include "engine/CenterNotify.h"

#include <fstream>
#include <iterator>

#include "engine/AssetSettings.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "engine/Json.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace engine {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteString(Writer& w, const std::string& s) {
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

// "asset_id":{"oid":..,"id":..} as a member of the object being written.
void WriteAssetId(Writer& w, const std::string& oid, const std::string& id) {
  w.Key("asset_id");
  w.StartObject();
  w.Key("oid");
  WriteString(w, oid);
  w.Key("id");
  WriteString(w, id);
  w.EndObject();
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::string> PacketSyncBody(const std::string& description, const std::string& oid,
                                          const std::string& id) {
  rapidjson::Document doc;
  if (!json::Parse(description, doc) || !doc.IsObject()) return std::nullopt;
  auto& alloc = doc.GetAllocator();
  rapidjson::Value assetId(rapidjson::kObjectType);
  assetId.AddMember("oid", rapidjson::Value(oid.data(), static_cast<rapidjson::SizeType>(oid.size()), alloc), alloc);
  assetId.AddMember("id", rapidjson::Value(id.data(), static_cast<rapidjson::SizeType>(id.size()), alloc), alloc);
  rapidjson::Value customer(rapidjson::kObjectType);
  customer.AddMember("asset_id", assetId, alloc);
  doc.AddMember("customer", customer, alloc);
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  if (!doc.Accept(w)) return std::string();  // the caller treats an empty body as a failed write
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string PatchNoticeBody(const std::string& oid, const std::string& id, const std::set<std::string>& kbIds) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  WriteAssetId(w, oid, id);
  w.Key("kb_ids");
  w.StartArray();
  for (const std::string& kb : kbIds) WriteString(w, kb);
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

bool SyncByDiff(const wchar_t* packetDescriptionPath) {
  if (packetDescriptionPath == nullptr || *packetDescriptionPath == L'\0') return false;
  const std::wstring path = packetDescriptionPath;
  const std::string oid = platform::WideToUtf8(asset::Oid());
  const std::string id = platform::WideToUtf8(asset::Id());
  const std::optional<std::string> text = ReadWholeFile(path);
  const std::optional<std::string> body = text ? PacketSyncBody(*text, oid, id) : std::nullopt;
  if (!body) {
    Logger::Write(LogLevel::Error, L"file[%s] parse error", path);
    return false;
  }
  if (body->empty()) return false;
  const std::string url =
      center::PacketSyncUrl(asset::CenterAddress(), center::InterfaceVersionOrDefault(asset::InterfaceVersionSetting()));
  std::string reply;
  if (!center::Post(url, &reply, false, *body)) {
    Logger::Write(LogLevel::Error, L"Upload file:[%s] failed", path);
    return false;
  }
  return true;
}

std::optional<int64_t> RefusalCode(const std::string& reply) {
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) return std::nullopt;
  const rapidjson::Value* code = json::Member(doc, "code");
  if (code == nullptr || !code->IsInt64()) return std::nullopt;
  const int64_t value = code->GetInt64();
  if (value == 0 || value == 200) return std::nullopt;
  return value;
}

bool IsolationToolNotifyPatch(const std::set<std::string>& kbIds) {
  const std::string oid = platform::WideToUtf8(asset::Oid());
  const std::string id = platform::WideToUtf8(asset::Id());
  const std::string url = center::PatchNoticeUrl(asset::CenterAddress());
  const std::string body = PatchNoticeBody(oid, id, kbIds);
  Logger::WriteA(LogLevel::Debug, "Notify leakfile update url:%s, param:%s", url, body);
  std::string reply;
  if (!center::Post(url, &reply, false, body)) return false;  // the HTTP client logged why
  if (const std::optional<int64_t> code = RefusalCode(reply)) {
    Logger::WriteA(LogLevel::Error, "Notify leakfile update refused by the center, code %d", *code);
    return false;
  }
  return true;
}

}  // namespace engine
