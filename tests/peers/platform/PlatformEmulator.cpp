// The emulated upgrade platform's server, its signature check and its export route.
#include "tests/peers/platform/PlatformEmulator.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <optional>

#include "engine/RapidJson.h"
#include "tests/peers/testserver/ListenThread.h"

namespace peers {
namespace {

constexpr const char* kJson = "application/json";

std::string Hmac(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// The text between `name` + "=" and the next ',' (or the end); nothing when the field is missing.
std::optional<std::string> Field(const std::string& value, const std::string& name) {
  const std::string key = name + "=";
  size_t pos = value.find(key);
  while (pos != std::string::npos && pos != 0 && value[pos - 1] != ',' && value[pos - 1] != ' ')
    pos = value.find(key, pos + 1);
  if (pos == std::string::npos) return std::nullopt;
  const size_t start = pos + key.size();
  const size_t end = value.find(',', start);
  return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool AllDigits(const std::string& text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string ChannelOf(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("channel_id") || !doc["channel_id"].IsString())
    return std::string();
  return doc["channel_id"].GetString();
}

void Answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

}  // namespace

PlatformEmulator::PlatformEmulator(std::string certFile, std::string keyFile, std::string appId, std::string signKey)
    : appId_(std::move(appId)),
      signKey_(std::move(signKey)),
      server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}

PlatformEmulator::~PlatformEmulator() { Stop(); }

bool PlatformEmulator::Start() {
  if (!server_->is_valid()) return false;
  Routes();
  server_->set_keep_alive_timeout(1);  // stopping waits for an idle kept connection no longer
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  return testpeer::ListenOnThread(*server_, &thread_);
}

void PlatformEmulator::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void PlatformEmulator::SetDescription(const std::string& channel, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  descriptions_[channel] = std::move(body);
}

void PlatformEmulator::PushFault(PlatformFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(std::move(fault));
}

std::vector<PlatformRequest> PlatformEmulator::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool PlatformEmulator::VerifyAuthorization(const std::string& value, const std::string& appId,
                                           const std::string& signKey) {
  const std::string prefix = "TESSEL-HMAC ";
  if (value.compare(0, prefix.size(), prefix) != 0) return false;
  const auto app = Field(value, "appId"), nonce = Field(value, "nonce"), time = Field(value, "timestamp");
  const auto species = Field(value, "speciesId"), signature = Field(value, "signature");
  const auto auth = Field(value, "tessel_auth");
  if (!app || !nonce || !time || !species || !signature || !auth) return false;
  if (*app != appId || !AllDigits(*nonce, 10) || time->empty() || !species->empty() || !auth->empty()) return false;
  const std::string expected = prefix + "appId=" + *app + ",nonce=" + *nonce + ",timestamp=" + *time +
                               ",speciesId=,signature=" + *signature + ",tessel_auth=";
  if (value != expected) return false;
  return *signature == Hmac(signKey, "appId:" + *app + "&nonce:" + *nonce + "&timestamp:" + *time + "&speciesId:");
}

void PlatformEmulator::Routes() {
  server_->Post("/PacketV2/ExportPacketData", [this](const httplib::Request& req, httplib::Response& res) {
    PlatformRequest record{req.path, req.get_header_value("tessel_hmac"), req.body, false};
    record.signatureValid = req.get_header_value_count("tessel_hmac") == 1 &&
                            VerifyAuthorization(record.authorization, appId_, signKey_);
    std::optional<PlatformFault> fault;
    std::optional<std::string> description;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(record);
      if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
      }
      auto it = descriptions_.find(ChannelOf(req.body));
      if (it != descriptions_.end()) description = it->second;
    }
    if (fault && !fault->cut) return Answer(res, fault->status, fault->body);
    if (fault) {
      const std::string body = fault->body.empty() ? std::string("{\"packet_data\":{}}") : fault->body;
      res.status = fault->status;
      res.set_content_provider(body.size(), kJson, [body](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) sink.write(body.data(), body.size() / 2);
        return offset == 0;
      });
      return;
    }
    if (!record.signatureValid) return Answer(res, 401, "{\"code\":401,\"message\":\"bad signature\"}");
    if (!description) return Answer(res, 404, "{\"code\":404,\"message\":\"unknown channel\"}");
    Answer(res, 200, *description);
  });
}

}  // namespace peers
