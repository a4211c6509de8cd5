// Export request body, endpoint and transfer.
#include "engine/PacketExport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/Json.h"
#include "engine/PlatformSigner.h"
#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

bool IsPatchName(const wchar_t* name) {
  if (name == nullptr || *name == L'\0') return false;
  return std::wstring_view(name).find(L"_patch") != std::wstring_view::npos;
}

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteString(JsonWriter& w, const std::string& text) {
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteMember(JsonWriter& w, const char* name, const std::string& value) {
  w.Key(name);
  WriteString(w, value);
}

void WriteParams(JsonWriter& w, const ConfigStore& store, const std::map<std::wstring, std::wstring>& params) {
  w.Key("params");
  w.StartObject();
  if (!store.IsLeakOSNotSelected(L"6")) WriteMember(w, "szwx", "true");
  const std::wstring month = store.leakDate == L"1" ? store.GetEndMonth() : std::wstring(L"000000");
  WriteMember(w, "month", platform::WideToAnsi(month));
  for (const auto& [key, value] : params) {
    WriteString(w, platform::WideToUtf8(key));
    WriteString(w, platform::WideToUtf8(value));
  }
  w.EndObject();
}

}  // namespace

std::string BuildExportBody(const std::wstring& dataType, const std::wstring& baseVersion,
                            const std::string& tesselVersion) {
  const ConfigStore& store = ConfigStore::Instance();
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("customer");
  w.StartObject();
  w.Key("asset_id");
  w.StartObject();
  WriteMember(w, "oid", platform::WideToUtf8(store.oid));
  WriteMember(w, "id", platform::WideToUtf8(store.id));
  w.EndObject();
  w.EndObject();
  WriteMember(w, "channel_id", platform::WideToUtf8(dataType));
  WriteMember(w, "tessel_ver", tesselVersion);
  WriteMember(w, "base_ver", platform::WideToUtf8(baseVersion));
  const std::wstring target = store.GetTargetVer();
  if (!target.empty()) WriteMember(w, "target_ver", platform::WideToUtf8(target));
  std::map<std::wstring, std::wstring> params;
  store.ReadCheckParams(params);
  if (IsPatchName(dataType.c_str()) || !params.empty()) WriteParams(w, store, params);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ExportUrl() {
  const ConfigStore& store = ConfigStore::Instance();
  std::wstring host = store.GetCheckAddr();
  if (host.empty()) host = store.ReadValue(L"UpgradePlatform", L"Host", kDefaultPlatformHost);
  return "https://" + platform::WideToUtf8(host) + "/PacketV2/ExportPacketData";
}

bool ExportPacketData(const wchar_t* dataType, const wchar_t* baseVersion, const wchar_t* outPath,
                      std::string tesselVersion) {
  if (dataType == nullptr || baseVersion == nullptr || outPath == nullptr || *outPath == L'\0') return false;
  const std::string target = platform::WideToUtf8(outPath);
  std::remove(target.c_str());
  const std::string authorization = BuildPlatformAuthHeader();
  if (authorization.empty()) return false;  // logged by the signer
  const std::string body = BuildExportBody(dataType, baseVersion, tesselVersion);
  const std::vector<std::string> headers{"tessel_hmac:" + authorization};
  const std::wstring partial = std::wstring(outPath) + L".part";
  const std::string partialUtf8 = platform::WideToUtf8(partial);
  if (!HttpClient::Instance().PostToFile(ExportUrl().c_str(), partial.c_str(), &headers, true, body)) {
    std::remove(partialUtf8.c_str());  // the client logged the cause
    return false;
  }
  if (std::rename(partialUtf8.c_str(), target.c_str()) != 0) {
    Logger::WriteA(LogLevel::Error, "store packet description [%s] failed: %s", target, std::strerror(errno));
    std::remove(partialUtf8.c_str());
    return false;
  }
  return true;
}
