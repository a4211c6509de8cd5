// Task 1, the experience-data pull: one object per run on the engine's task thread. It pulls
// the experience-improvement messages of the center's Kafka data source in passes of ten workers
// and stores them as entries of the asset's data files, raising the download marks.
//
// Beyond the passes as such, a run also ends when a pass stores no new entry (so a center that
// keeps sending stored rows cannot keep it going), and the sizing row of the engine's first probe
// is kept for its later runs (so the volume of a pass stays bounded whatever the message size).
//
// Storing in batches. A data file is only ever replaced whole (temporary file, fsync, rename), so
// a crash leaves the old file or the new one. Rewriting the current file after every pass would
// copy up to 50 MiB per pass (write amplification near 50x), so the entries of several passes
// gather in memory and the file is rewritten once they amount to as much as the file already
// holds (at least kMinBatchBytes): the file at least doubles per rewrite, so all rewrites of a file
// together write less than three times its final size (4, 8, 16, 32 and 50 MiB: 2.2 times). The
// batch is also stored before the file would become full, before the folder total is reached,
// and at every end of a run. The download marks move on only with a stored batch (marks never
// ahead of stored entries); a batch that cannot be stored is dropped with the marks it raised. A
// kill loses the gathered batch (at most about half a full file); the marks do not cover it, so
// its messages are stored when the center serves them again.
#pragma once

#include <cstdint>

inline constexpr uint64_t kMinBatchBytes = 4u << 20;
#include <string>
#include <vector>

#include "engine/CLogic.h"
#include "engine/ExperienceFileScan.h"
#include "engine/ExperiencePages.h"

class ExperiencePull {
 public:
  explicit ExperiencePull(CLogic& engine) : e_(engine) {}
  void Run();

 private:
  enum class Outcome { Continue, Cancelled, RequestFailed, NothingOnCenter, AllPulled, LimitReached, StoreFailed };

  bool Probe(const std::string& url, PullSizing& sizing);
  // False when a data file cannot be read: the run then stores and marks nothing.
  bool PrepareFiles(bool folderWasEmpty);
  std::vector<std::wstring> ListFiles() const;
  void StoreProgress(int64_t done);
  Outcome Passes(const std::string& workerUrl, const PullSizing& sizing);
  Outcome AfterPass(bool storedNothingNew);
  void Gather(const std::vector<ExperienceEntry>& entries);
  bool StoreBatch();
  bool EnsureValidCurrentFile();
  void RunWorkers(const std::string& url, int32_t quota);
  Outcome EmptyPassOutcome() const;
  void Finish(Outcome outcome);

  CLogic& e_;
  std::wstring asset_;
  std::wstring folder_;
  int64_t folderTotal_ = 0;
  std::vector<std::wstring> files_;
  PartitionMap marks_;         // raised by gathered entries
  PartitionMap storedMarks_;   // as far as stored entries reach; written to the settings
  // Gathered entries in their compact text, a comma between two, as they go into the file; the
  // text keeps its room from batch to batch.
  std::string batch_;
  size_t batchCount_ = 0;
  uint64_t batchBytes_ = 0;    // bytes the batch adds to the current file
  int64_t limitSize_ = 0;
  // Shape of the current file as last scanned or appended to, so it is not read every pass.
  std::wstring shapePath_;
  ExperienceFileShape shape_;
};
