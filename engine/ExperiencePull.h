// Task 1, the experience-data pull: one object per run on the engine's task thread. It pulls
// the experience-improvement messages of the center's Kafka data source in passes of ten workers
// and stores them as entries of the asset's data files, raising the download marks.
//
// Beyond the passes as such, a run also ends when a pass stores no new entry (so a center that
// keeps sending stored rows cannot keep it going), and the sizing row of the engine's first probe
// is kept for its later runs (so the volume of a pass stays bounded whatever the message size).
#pragma once

#include <cstdint>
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
  enum class Outcome { Cancelled, RequestFailed, NothingOnCenter, AllPulled, LimitReached, StoreFailed };

  bool Probe(const std::string& url, PullSizing& sizing);
  void PrepareFiles(bool folderWasEmpty);
  std::vector<std::wstring> ListFiles() const;
  void StoreProgress(int64_t done);
  Outcome Passes(const std::string& workerUrl, const PullSizing& sizing);
  bool EnsureValidCurrentFile();
  void RunWorkers(const std::string& url, int32_t quota);
  Outcome EmptyPassOutcome() const;
  void Finish(Outcome outcome);

  CLogic& e_;
  std::wstring asset_;
  std::wstring folder_;
  int64_t folderTotal_ = 0;
  std::vector<std::wstring> files_;
  PartitionMap marks_;
  int64_t limitSize_ = 0;
  // Shape of the current file as last scanned or appended to, so it is not read every pass.
  std::wstring shapePath_;
  ExperienceFileShape shape_;
};
