// The experience-data pull's pure parts: the sizing table, the pull worker, and turning reply
// pages into new entries above the download marks.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/ExperienceFiles.h"
#include "engine/ExperienceMarks.h"

struct PullSizing {
  int32_t count = 5;             // messages per request
  int32_t requestsPerWorker = 10;
};

inline constexpr int kPullWorkers = 10;
inline constexpr size_t kMinKeptReplyBytes = 100;

// The row of the sizing table for a probe reply of `probeBytes` (replies above 1,024,000 bytes
// get the last row: one message per request, one request per worker).
PullSizing SizingForProbe(uint64_t probeBytes);

// A worker: up to `quota` quiet GETs of `url`; replies of 100 bytes or more go to the page
// queue, a shorter one stops the worker, a failure sets the shared flag and text and stops it.
// `cancel` (the task thread's cancel source, may be null) ends the running request and the
// worker without a failure: the pass's outcome is the cancel.
void ExperiencePullThreadProc(std::string url, int32_t quota, const std::atomic<bool>* cancel);

// Reads the pages (in order; a row repeated keeps its first message), orders the rows by
// partition and offset, and returns the rows above the marks, raising the marks as it goes.
// Pages and rows without the reply layout are skipped.
std::vector<ExperienceEntry> PagesToEntries(const std::deque<std::string>& pages, PartitionMap& marks);
