// Task 1's passes: ten workers per pass, pages to entries, the current file, the outcomes.
#include <system_error>
#include <thread>

#include "engine/ExperienceMarks.h"
#include "engine/ExperiencePull.h"
#include "engine/ExperienceShared.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

void ExperiencePull::RunWorkers(const std::string& url, int32_t quota) {
  {
    std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
    ExperienceRequestFailed = false;
    ExperienceErrorText.clear();
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < kPullWorkers; ++i) {
    try {
      workers.emplace_back(ExperiencePullThreadProc, url, quota, HttpClient::CancelSource());
    } catch (const std::system_error& err) {
      // Counts as a failed request of this pass; the workers already started still run.
      std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
      ExperienceRequestFailed = true;
      ExperienceErrorText = std::string("worker not started: ") + err.what();
      break;
    }
  }
  for (auto& w : workers) w.join();
}

// What a pass that stored nothing means, in this order of precedence.
ExperiencePull::Outcome ExperiencePull::EmptyPassOutcome() const {
  if (e_.cancel.load()) return Outcome::Cancelled;
  if (ExperienceRequestFailed) return Outcome::RequestFailed;
  if (e_.firstPull) return Outcome::NothingOnCenter;
  return Outcome::AllPulled;
}

// Entries go only into a valid document: a current file that is not valid (it can be, after a
// name collision or a change from outside) is left alone and a new file is started.
bool ExperiencePull::EnsureValidCurrentFile() {
  if (!files_.empty() && shapePath_ == files_.back() && shape_.valid) return true;
  if (!files_.empty()) {
    shapePath_ = files_.back();
    shape_ = ScanExperienceFile(shapePath_);
    if (shape_.valid) return true;
  }
  if (!files_.empty()) {
    Logger::Write(LogLevel::Error, L"experience data file [%s] is not valid; a new file is started", files_.back());
  }
  const size_t before = files_.size();
  CreateExperienceDataFile(files_, folder_);
  if (files_.size() == before) return false;
  shapePath_ = files_.back();
  shape_ = ScanExperienceFile(shapePath_);
  return shape_.valid;
}

ExperiencePull::Outcome ExperiencePull::Passes(const std::string& workerUrl, const PullSizing& sizing) {
  while (true) {
    if (!EnsureValidCurrentFile()) return Outcome::StoreFailed;
    RunWorkers(workerUrl, sizing.requestsPerWorker);
    if (ExperiencePageQueue.empty()) return EmptyPassOutcome();
    std::vector<ExperienceEntry> entries = PagesToEntries(ExperiencePageQueue, marks_);
    ExperiencePageQueue.clear();
    if (!entries.empty()) e_.firstPull = false;
    if (!AppendExperienceEntries(files_.back(), entries, shape_)) {
      shape_ = ExperienceFileShape();
      return Outcome::StoreFailed;
    }
    if (e_.cancel.load()) return Outcome::Cancelled;
    const int64_t size = ExperienceFilesSize(files_);
    e_.progressDone.store(size);
    if (size >= folderTotal_) {
      limitSize_ = size;
      return Outcome::LimitReached;
    }
    if (entries.empty()) return EmptyPassOutcome();
    if (static_cast<uint64_t>(ExperienceFileSize(files_.back())) >= kExperienceFileFullBytes) {
      CreateExperienceDataFile(files_, folder_);
      WriteExperienceMarks(marks_, false, asset_);
    }
  }
}

void ExperiencePull::Finish(Outcome outcome) {
  ExperiencePageQueue.clear();
  DataItem& item = e_.items.back();
  switch (outcome) {
    case Outcome::Cancelled:
      Logger::Write(LogLevel::Error, L"User has cancelled to get experience improved data.");
      item.state = DataItemState::Failed;
      e_.cancel.store(false);
      break;
    case Outcome::RequestFailed:
      Logger::Write(LogLevel::Error, L"http get error : [Code : Message] = [%s]",
                    platform::AnsiToWide(ExperienceErrorText));
      item.state = DataItemState::Unchecked;
      break;
    case Outcome::NothingOnCenter:
      Logger::Write(LogLevel::Trace, L"The experience improved data in server is empty.[First]");
      item.state = DataItemState::NotNeeded;
      break;
    case Outcome::AllPulled:
      Logger::Write(LogLevel::Trace, L"The experience improved data in server is empty.[No First]");
      item.state = DataItemState::Done;
      item.totalBytes = ExperienceFilesSize(files_);
      break;
    case Outcome::LimitReached:
      Logger::Write(LogLevel::Trace, L"The current file size is larger than the set max size,SynchronizeLogs");
      item.state = DataItemState::Done;
      item.totalBytes = limitSize_;
      break;
    case Outcome::StoreFailed:
      Logger::Write(LogLevel::Error, L"experience data could not be stored in [%s]", folder_);
      item.state = DataItemState::Failed;
      break;
  }
  e_.SendEvent(LogicEvent::ExperienceSyncResult, e_.items.size() - 1);
  WriteExperienceMarks(marks_, false, asset_);
}
