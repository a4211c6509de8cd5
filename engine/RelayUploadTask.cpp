// The relay upload of the experience item (task 3): posts every stored entry above its
// partition's upload mark to the cloud relay, one worker per 100 entries and at most ten at a
// time per file, and records the highest offset posted per partition as the upload marks.
// Task thread; the workers only post and set the shared failure state.
#include <array>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/ExperienceFiles.h"
#include "engine/ExperienceMarks.h"
#include "engine/ExperienceShared.h"
#include "foundation/HttpClient.h"
#include "engine/RelayUpload.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"

namespace {

using SlotArray = std::array<std::thread, kRelaySlots>;

void JoinSlots(SlotArray& slots) {
  for (std::thread& t : slots) {
    if (t.joinable()) t.join();
  }
}

// Starts a worker in `slot`; a thread that cannot be started counts as a failed post.
void StartWorker(std::thread& slot, const std::string& url, std::vector<std::string> bodies) {
  try {
    slot = std::thread(RelayUploadThreadProc, url, std::move(bodies), HttpClient::CancelSource());
  } catch (const std::system_error& err) {
    std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
    ExperienceRequestFailed = true;
    ExperienceErrorText = std::string("worker not started: ") + err.what();
  }
}

bool RequestFailed() {
  std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
  return ExperienceRequestFailed;
}

// One run's counters and marks, shared by the files of the run.
struct RelayRun {
  std::string url;
  int64_t byteTotal = 0;
  int64_t entryCount = 0;
  int64_t handled = 0;
  PartitionMap oldMarks;
  PartitionMap newMarks;
};

// Adds entry `entry` to the chunk's bodies when it is postable and above its old mark.
void QueueEntry(const rapidjson::Value& entry, RelayRun& run, std::vector<std::string>& bodies) {
  std::optional<RelayEntry> item = MakeRelayEntry(entry);
  if (!item) return;
  const auto old = run.oldMarks.find(item->partition);
  if (old != run.oldMarks.end() && old->second >= item->offset) return;
  auto [mark, inserted] = run.newMarks.emplace(item->partition, item->offset);
  if (!inserted && mark->second < item->offset) mark->second = item->offset;
  bodies.push_back(std::move(item->body));
}

}  // namespace

bool CLogic::UploadExperienceDataToCloud(DataItem& item) {
  Logger::Write(LogLevel::Trace, L"开始将数据上传到云端");
  {
    std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
    ExperienceRequestFailed = false;
    ExperienceErrorText.clear();
  }
  const std::optional<std::wstring> assetName = asset::AssetName();
  std::vector<std::wstring> files;
  if (assetName) ListFilesRecursive(asset::ExperienceFolder(*assetName), files);
  SortExperienceFiles(files);

  RelayRun run;
  run.byteTotal = ExperienceFilesSize(files);
  progressDone.store(0);
  progressTotal.store(run.byteTotal);
  for (const std::wstring& path : files) {
    rapidjson::Document doc;
    if (const rapidjson::Value* entries = ReadExperienceArray(path, doc)) run.entryCount += entries->Size();
  }
  bool usedDefault = false;
  run.url = RelayEndpointUrl(usedDefault);
  if (usedDefault) Logger::Write(LogLevel::Trace, L"No configure ip and port  by hand, so use the acquiescent address");
  if (assetName) ReadExperienceMarks(run.oldMarks, true, *assetName);

  for (const std::wstring& path : files) {
    rapidjson::Document doc;
    const rapidjson::Value* entries = ReadExperienceArray(path, doc);
    if (entries == nullptr) continue;
    SlotArray slots;
    const size_t n = entries->Size();
    for (size_t c = 0; c * kRelayChunkEntries < n; ++c) {
      std::vector<std::string> bodies;
      for (size_t k = c * kRelayChunkEntries; k < n && k < (c + 1) * kRelayChunkEntries; ++k) {
        if (run.entryCount > 0) progressDone.store(run.byteTotal / run.entryCount * run.handled);
        ++run.handled;
        QueueEntry((*entries)[static_cast<rapidjson::SizeType>(k)], run, bodies);
      }
      StartWorker(slots[c % kRelaySlots], run.url, std::move(bodies));
      if ((c + 1) % kRelaySlots == 0) JoinSlots(slots);
      if (cancel.load()) break;
    }
    JoinSlots(slots);
    if (cancel.load()) break;
    if (RequestFailed()) {
      std::string text;
      {
        std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
        text = ExperienceErrorText;
      }
      Logger::WriteA(LogLevel::Error, "Upload data failed... server error : [%s]", text);
      item.state = DataItemState::UploadFailed;
      return false;
    }
    if (assetName) WriteExperienceMarks(run.newMarks, true, *assetName);
  }

  if (run.newMarks.empty()) {
    Logger::Write(LogLevel::Error, L"All local experience improved data has been uploaded , so do not need to upload.");
    item.state = DataItemState::UploadNotNeeded;
    return false;
  }
  if (!RequestFailed() && assetName) WriteExperienceMarks(run.newMarks, true, *assetName);
  if (cancel.load()) {
    Logger::Write(LogLevel::Error, L"User has cancelled to upload experience improved data.");
    item.state = DataItemState::UploadFailed;
    return false;
  }
  Logger::Write(LogLevel::Trace, L"Experience improved data has been uploaded to cloud successfully!");
  return true;
}
