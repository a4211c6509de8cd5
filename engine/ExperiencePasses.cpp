// Task 1's passes: ten workers per pass, pages to entries, the current file, the outcomes.
#include <pthread.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "engine/ExperienceMarks.h"
#include "engine/ExperiencePull.h"
#include "engine/ExperienceShared.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace {

// A pass starts ten workers and ends them all. With the default stack (8 MiB) ten stacks are
// more than the C library keeps for reuse, so every pass mapped and unmapped them (and the
// unmapping stops every other thread for a moment); a worker needs far less.
constexpr size_t kWorkerStackBytes = 2u << 20;

struct WorkerStart {
  std::string url;
  int32_t quota;
  const std::atomic<bool>* cancel;
};

void* WorkerMain(void* data) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(data));
  ExperiencePullThreadProc(std::move(start->url), start->quota, start->cancel);
  return nullptr;
}

// Starts one worker; 0 or the error number of pthread_create.
int StartWorker(const std::string& url, int32_t quota, pthread_t& thread) {
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return rc;
  rc = pthread_attr_setstacksize(&attr, kWorkerStackBytes);
  auto* start = new WorkerStart{url, quota, HttpClient::CancelSource()};
  if (rc == 0) rc = pthread_create(&thread, &attr, &WorkerMain, start);
  if (rc != 0) delete start;
  pthread_attr_destroy(&attr);
  return rc;
}

}  // namespace

void ExperiencePull::RunWorkers(const std::string& url, int32_t quota) {
  {
    std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
    ExperienceRequestFailed = false;
    ExperienceErrorText.clear();
  }
  std::vector<pthread_t> workers;
  for (int i = 0; i < kPullWorkers; ++i) {
    pthread_t thread{};
    const int rc = StartWorker(url, quota, thread);
    if (rc != 0) {
      // Counts as a failed request of this pass; the workers already started still run.
      std::lock_guard<std::mutex> lock(ExperienceErrorMutex);
      ExperienceRequestFailed = true;
      ExperienceErrorText = "worker not started: " + std::system_category().message(rc);
      break;
    }
    workers.push_back(thread);
  }
  for (pthread_t w : workers) pthread_join(w, nullptr);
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
    if (ExperiencePageQueue.empty()) return StoreBatch() ? EmptyPassOutcome() : Outcome::StoreFailed;
    std::vector<ExperienceEntry> entries = PagesToEntries(ExperiencePageQueue, marks_);
    ExperiencePageQueue.clear();
    const bool nothingNew = entries.empty();
    Gather(entries);
    const Outcome outcome = AfterPass(nothingNew);
    if (outcome != Outcome::Continue) return outcome;
  }
}

void ExperiencePull::Gather(const std::vector<ExperienceEntry>& entries) {
  for (const ExperienceEntry& entry : entries) {
    if (batchCount_ > 0) batch_ += ',';
    AppendExperienceEntryJson(entry, batch_);
    ++batchCount_;
  }
  batchBytes_ = batchCount_ == 0 ? 0 : batch_.size() + 1;  // the entries, their commas, one before them
}

// What follows a pass that brought pages: the batch is stored when the run ends, when the file
// or the folder would reach its bound, or when the batch is as large as the file (see the header).
ExperiencePull::Outcome ExperiencePull::AfterPass(bool storedNothingNew) {
  if (e_.cancel.load()) return StoreBatch() ? Outcome::Cancelled : Outcome::StoreFailed;
  const int64_t size = ExperienceFilesSize(files_) + static_cast<int64_t>(batchBytes_);
  e_.progressDone.store(size);
  if (size >= folderTotal_) {
    if (!StoreBatch()) return Outcome::StoreFailed;
    limitSize_ = ExperienceFilesSize(files_);
    return Outcome::LimitReached;
  }
  if (storedNothingNew) return StoreBatch() ? EmptyPassOutcome() : Outcome::StoreFailed;
  const uint64_t current = static_cast<uint64_t>(ExperienceFileSize(files_.back()));
  if (current + batchBytes_ >= kExperienceFileFullBytes) {
    if (!StoreBatch()) return Outcome::StoreFailed;
    CreateExperienceDataFile(files_, folder_);
    WriteExperienceMarks(storedMarks_, false, asset_);
  } else if (batchBytes_ >= std::max(kMinBatchBytes, current)) {
    if (!StoreBatch()) return Outcome::StoreFailed;
  }
  return Outcome::Continue;
}

// Appends the batch to the current file. Only then do the marks it raised count as stored; a
// batch that cannot be stored is dropped together with them.
bool ExperiencePull::StoreBatch() {
  if (batchCount_ == 0) return true;
  const bool stored = AppendExperienceJoined(files_.back(), batch_, batchCount_, shape_);
  batch_.clear();  // keeps its room for the next batch
  batchCount_ = 0;
  batchBytes_ = 0;
  if (!stored) {
    shape_ = ExperienceFileShape();
    marks_ = storedMarks_;
    return false;
  }
  storedMarks_ = marks_;
  e_.firstPull = false;
  e_.progressDone.store(ExperienceFilesSize(files_));
  return true;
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
    case Outcome::Continue:  // not an end of a run
    case Outcome::StoreFailed:
      Logger::Write(LogLevel::Error, L"experience data could not be stored in [%s]", folder_);
      item.state = DataItemState::Failed;
      break;
  }
  e_.SendEvent(LogicEvent::ExperienceSyncResult, e_.items.size() - 1);
  WriteExperienceMarks(storedMarks_, false, asset_);
}
