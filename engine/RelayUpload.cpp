// Relay endpoint, entry bodies, data-file reading and the posting worker.
#include "engine/RelayUpload.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/ExperienceFiles.h"
#include "engine/ExperienceShared.h"
#include "engine/Json.h"
#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

std::string RelayEndpointUrl(bool& usedDefault) {
  const ConfigStore& store = ConfigStore::Instance();
  const std::wstring joined = store.GetUploadCloudAddr() + L":" + store.GetUploadCloudPort();
  usedDefault = joined.size() < 5;
  if (usedDefault) return std::string("https://") + kDefaultRelayHost + ":" + kDefaultRelayPort + kRelayPath;
  return "https://" + platform::WideToUtf8(joined) + kRelayPath;
}

std::optional<RelayEntry> MakeRelayEntry(const rapidjson::Value& entry) {
  if (!entry.IsObject()) return std::nullopt;
  const rapidjson::Value* partition = json::Member(entry, "partition");
  const rapidjson::Value* offset = json::Member(entry, "offset");
  const std::optional<std::string> message = json::StringMember(entry, "msgPack");
  if (partition == nullptr || offset == nullptr || !message) return std::nullopt;
  const std::optional<int32_t> p = json::AsInt32(*partition);
  const std::optional<int32_t> o = json::AsInt32(*offset);
  if (!p || !o) return std::nullopt;
  rapidjson::Document inner;
  if (!json::Parse(*message, inner)) inner.SetNull();
  rapidjson::Document body(rapidjson::kObjectType);
  rapidjson::Value copy(inner, body.GetAllocator());
  body.AddMember("msgPack", copy, body.GetAllocator());
  return RelayEntry{*p, *o, json::Write(body)};
}

const rapidjson::Value* ReadExperienceArray(const std::wstring& path, rapidjson::Document& doc) {
  const ExperienceFileShape shape = ScanExperienceFile(path);
  if (shape.readError != 0) {
    LogUnreadableExperienceFile(path, shape.readError);
    return nullptr;
  }
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || !json::Parse(text, doc)) {
    Logger::Write(LogLevel::Error, L"file[%s] parse error", path);
    return nullptr;
  }
  const rapidjson::Value* entries = json::ArrayMember(doc, "experience_improved_data");
  if (entries == nullptr) {
    Logger::Write(LogLevel::Error, L"experience_improved_data.json has not experience_improved_data member...");
    return nullptr;
  }
  // What the format check refuses (text behind a NUL byte, the array named twice) is no data
  // file here either.
  if (!shape.valid) {
    Logger::Write(LogLevel::Error, L"file[%s] parse error", path);
    return nullptr;
  }
  return entries;
}

void RelayUploadThreadProc(std::string url, std::vector<std::string> bodies, const std::atomic<bool>* cancel) {
  const HttpClient::CancelScope cancelScope(cancel);
  for (std::string& body : bodies) {
    std::string answer;
    if (HttpClient::Instance().PostQuiet(url.c_str(), &answer, false, std::move(body))) continue;
    std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
    ExperienceRequestFailed = true;
    ExperienceErrorText = answer;
    return;
  }
}
