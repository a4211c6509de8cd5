// Task 1: start of a run (checks, folder, probe, data files); the passes are in ExperiencePasses.cpp.
#include <system_error>
#include <thread>

#include "engine/AssetSettings.h"
#include "engine/ExperiencePull.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "foundation/HttpClient.h"
#include "engine/ExperiencePages.h"
#include "engine/ExperienceShared.h"
#include "engine/TaskFrame.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "platform/Text.h"

void CLogic::SyncExperienceData() {
  TaskFrame frame(*this, TaskType::SyncExperienceData);
  ExperiencePull(*this).Run();
}

void CLogic::BuildConsumeQuery(int32_t count, int32_t consumeOption, std::string& out) {
  out = center::ConsumeQuery(asset::Topic(), asset::ConsumerGroup(), count, consumeOption);
}

namespace {

std::string ConsumeUrl(const std::string& centerAddress, int32_t count, int32_t option) {
  std::string query;
  CLogic::BuildConsumeQuery(count, option, query);
  return center::ExperienceDataUrl(centerAddress, UrlEncode(query));
}

}  // namespace

void ExperiencePull::Run() {
  folderTotal_ = asset::MaxDataSizeMiB() * 1048576;
  const std::string centerAddress = asset::CenterAddress();
  const std::optional<std::wstring> assetName = asset::AssetName();
  // The task works on the last item (the experience item); without one there is nothing to do.
  if (!assetName || e_.items.empty()) {
    e_.SendEvent(LogicEvent::SyncFailed, 0);
    return;
  }
  asset_ = *assetName;
  folder_ = asset::ExperienceFolder(asset_);
  const std::string probeUrl = ConsumeUrl(centerAddress, 1, 1);
  if (!FolderExists(folder_)) EnsureDirectory(folder_, false);
  files_ = ListFiles();
  const bool folderWasEmpty = files_.empty();
  StoreProgress(ExperienceFilesSize(files_));
  e_.SendEvent(LogicEvent::ExperienceSyncStarted, e_.items.size() - 1);

  ExperiencePageQueue.clear();
  PullSizing sizing{e_.pullCount, e_.pullRequestsPerWorker};
  if (e_.firstPull && !Probe(probeUrl, sizing)) {
    if (HttpClient::LastFailure() == HttpFailure::Cancelled) {
      Logger::Write(LogLevel::Error, L"User has cancelled to get experience improved data.");
      e_.cancel.store(false);
    }
    e_.items.back().state = DataItemState::Failed;
    e_.SendEvent(LogicEvent::ExperienceSyncResult, e_.items.size() - 1);
    return;
  }
  if (sizing.count <= 0 || sizing.requestsPerWorker <= 0) sizing = SizingForProbe(0);
  if (!PrepareFiles(folderWasEmpty)) {
    // A data file that cannot be read still holds entries the marks cover: nothing is stored or
    // marked until it can be read again (the check has logged it).
    e_.items.back().state = DataItemState::Failed;
    e_.SendEvent(LogicEvent::ExperienceSyncResult, e_.items.size() - 1);
    return;
  }
  ReadExperienceMarks(marks_, false, asset_);
  storedMarks_ = marks_;
  Finish(Passes(ConsumeUrl(centerAddress, sizing.count, 0), sizing));
}

bool ExperiencePull::Probe(const std::string& url, PullSizing& sizing) {
  std::string body;
  if (!center::Get(url, &body, true)) {
    Logger::Write(LogLevel::Error, L"Http get failed... consume_option = 1 ");
    return false;
  }
  sizing = SizingForProbe(body.size());
  e_.pullCount = sizing.count;
  e_.pullRequestsPerWorker = sizing.requestsPerWorker;
  std::lock_guard<std::mutex> lock(ExperienceQueueMutex);
  ExperiencePageQueue.clear();
  ExperiencePageQueue.push_back(std::move(body));
  return true;
}

std::vector<std::wstring> ExperiencePull::ListFiles() const {
  return ListExperienceFiles(folder_);
}

void ExperiencePull::StoreProgress(int64_t done) {
  e_.progressDone.store(done);
  e_.progressTotal.store(folderTotal_);
}

bool ExperiencePull::PrepareFiles(bool folderWasEmpty) {
  if (folderWasEmpty) {
    if (!asset::MarkPartitions(false, asset_).empty() || !asset::MarkOffsets(false, asset_).empty()) {
      ClearExperienceMarks(false, asset_);
    }
    CreateExperienceDataFile(files_, folder_);
  } else if (!CheckExperienceFiles(files_)) {
    return false;
  }
  files_ = ListFiles();
  StoreProgress(ExperienceFilesSize(files_));
  if (files_.empty() || static_cast<uint64_t>(ExperienceFileSize(files_.back())) >= kExperienceFileFullBytes) {
    CreateExperienceDataFile(files_, folder_);
  }
  return true;
}
