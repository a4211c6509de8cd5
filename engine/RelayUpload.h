// The pieces of the experience-data relay upload: the relay's URL from the settings, the body
// posted for one stored entry, the reading of a data file's entry array, and the worker that
// posts a chunk of bodies. The upload itself is CLogic::UploadExperienceDataToCloud.
// RelayUploadThreadProc runs on worker threads; the rest on the task thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/RapidJson.h"

// Host used when [ControlSetting] UploadCloudAddr and UploadCloudPort give no endpoint.
inline constexpr const char* kDefaultRelayHost = "relay.offline-update.invalid";
inline constexpr const char* kDefaultRelayPort = "8443";
inline constexpr const char* kRelayPath = "/RelayV1/RelayMessagePack";
// Entries per worker, and worker slots per file.
inline constexpr size_t kRelayChunkEntries = 100;
inline constexpr size_t kRelaySlots = 10;

// "https://" Addr ":" Port kRelayPath, or the default host's URL when the joined text is shorter
// than 5 characters (then `usedDefault` is true).
std::string RelayEndpointUrl(bool& usedDefault);

// One stored entry that may be posted: its partition, offset and the body to post.
struct RelayEntry {
  int32_t partition = 0;
  int32_t offset = 0;
  std::string body;  // {"msgPack":<the message parsed as JSON, or null>}
};

// The entry when it is an object with 32-bit integer "partition" and "offset" and a string
// "msgPack"; nothing otherwise.
std::optional<RelayEntry> MakeRelayEntry(const rapidjson::Value& entry);

// Reads a data file into `doc` and returns its entry array; null (with its Error line) when the
// file cannot be opened or read (the line names the system's error), does not parse or has no
// "experience_improved_data" array.
const rapidjson::Value* ReadExperienceArray(const std::wstring& path, rapidjson::Document& doc);

// Posts the bodies one after the other without proxy; the first failure sets the shared failure
// flag and text (under ExperienceErrorMutex) and ends the worker. `cancel` (the task thread's
// cancel source, may be null) ends the running post; a cancelled post counts as failed, so no
// mark moves past what it did not post.
void RelayUploadThreadProc(std::string url, std::vector<std::string> bodies, const std::atomic<bool>* cancel);
