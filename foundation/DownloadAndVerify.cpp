// DownloadAndVerify and its progress hook.
#include "foundation/DownloadAndVerify.h"

#include <filesystem>

#include "foundation/FileDigest.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace {

// A nonzero cancel pointer is asked each time; no pointer means the batch cannot be cancelled.
bool Cancelled(const DownloadProgressContext& context) {
  return context.cancel != nullptr && context.cancel->IsCancel();
}

// The error_code overload never throws: a missing path, a path that cannot be examined and a
// folder all count as no file.
bool FileExists(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::WideToUtf8(path), ec);
}

}  // namespace

bool DownloadAndVerify(DownloadProgressContext& context, const DownloadRecord& record) {
  // A present file that passes its check is kept, and its size still counts as done, so batch
  // progress includes files that needed no download.
  if (FileExists(record.localPath)) {
    if (VerifyDownloadedFile(record, context.cancel)) {
      context.done += record.fileSize;
      if (context.progress != nullptr && context.total > 0) {
        context.progress->OnProgress(context.total, static_cast<int64_t>(context.done));
      }
      return true;
    }
    // A check that failed because the user cancelled says nothing about the file: keep it.
    if (Cancelled(context)) return false;
  }
  // Reached again by a present file that failed its check; a cancel then stops before any transfer
  // starts.
  if (Cancelled(context)) return false;
  Logger::WriteA(LogLevel::Debug, "begin download url:[%s]", record.url);
  if (!HttpClient::Instance().DownloadFile(record.url.c_str(), record.localPath.c_str(),
                                           &DownloadProgressCallback, &context)) {
    std::error_code ec;
    // The transfer failed or the hook aborted it: whatever was written at localPath is removed,
    // and any error of the removal is ignored.
    std::filesystem::remove(platform::WideToUtf8(record.localPath), ec);
    return false;
  }
  if (!VerifyDownloadedFile(record, context.cancel)) {
    Logger::Write(LogLevel::Error, L"校验文件失败，文件：%s", record.localPath);
    return false;
  }
  context.done += record.fileSize;
  return true;
}

int DownloadProgressCallback(void* data, double downloadTotal, double, double, double) {
  auto* context = static_cast<DownloadProgressContext*>(data);
  if (context == nullptr) return 0;
  // A nonzero return makes libcurl abort the transfer, so DownloadFile returns false.
  if (Cancelled(*context)) return -1;
  // Bytes of the current file written so far; a negative answer counts as 0.
  const int64_t measured = std::max<int64_t>(HttpClient::Instance().DownloadFileSize(), 0);
  if (context->progress != nullptr) {
    if (context->total > 0) {
      // Batch view: for example, total 1000, done 600 and 150 bytes of the current file give
      // OnProgress(1000, 750).
      context->progress->OnProgress(context->total, static_cast<int64_t>(context->done) + measured);
    } else {
      // Without a batch total, libcurl's expected size of this one transfer is used, cut to whole
      // bytes.
      context->progress->OnProgress(static_cast<int64_t>(downloadTotal), measured);
    }
  }
  return 0;
}
