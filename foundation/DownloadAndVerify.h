// Download-and-verify of one package file: a file already present that passes its digest check
// is kept; otherwise the file is downloaded (resumed between attempts) and checked. The progress
// hook turns the growing file into byte progress for the whole batch and aborts on cancel.
// Both functions run on the download task's thread.
#pragma once

#include <cstdint>

#include "foundation/Callbacks.h"
#include "foundation/DownloadRecord.h"

// One batch's counters and callbacks; owned by the caller and kept alive while the batch runs.
struct DownloadProgressContext {
  int64_t total = 0;   // bytes of the whole batch
  uint64_t done = 0;   // bytes of the batch's files already finished
  ICtrlCallBack* cancel = nullptr;
  IDownloadCallBack* progress = nullptr;
};

// True when, at the end, a file that passed its check lies at record.localPath. A cancel never
// gets a file that was already present deleted or replaced.
bool DownloadAndVerify(DownloadProgressContext& context, const DownloadRecord& record);

// libcurl progress hook (classic form); data is the DownloadProgressContext. 0 goes on, -1
// aborts the transfer.
int DownloadProgressCallback(void* data, double downloadTotal, double downloadNow,
                             double uploadTotal, double uploadNow);
