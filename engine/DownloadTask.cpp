// Task 3: downloads and verifies the selected files of every selected product or patch item into
// the data folder, and hands the experience item to the relay upload. A selected item whose check
// failed is checked again first. Reports each item through events 7 and 8 (with the check's
// result event between them for an item checked again), each file through event 16 and ends
// with event 9. Task thread only.
#include <cstddef>
#include <vector>

#include "engine/CLogic.h"
#include "engine/DownloadTarget.h"
#include "engine/TaskFrame.h"
#include "foundation/ByteCount.h"
#include "foundation/DownloadAndVerify.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

// A record's local path comes from a packet description: it must name a file below the data
// folder, so a damaged description cannot make the download write anywhere else.
bool LocalPathIsSafe(const DownloadRecord& record) {
  const std::wstring root = GetUpdateFilePath(L"");
  if (!record.localPath.empty() && record.localPath != root && IsPathUnderRoot(root, record.localPath))
    return IsFreeDownloadTarget(record.localPath);
  Logger::Write(LogLevel::Error, L"download refused: local path [%s] is not below [%s]", record.localPath, root);
  return false;
}

}  // namespace

void CLogic::DownloadData() {
  TaskFrame frame(*this, TaskType::DownloadData);
  bool resultFlag = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (cancel.load()) break;
    if (!items[i].selected) continue;
    SendEvent(LogicEvent::TransferItemStarted, i);
    if (items[i].state == DataItemState::Unchecked) {
      RecheckItem(i);
      // The check's result replaced the row's text: an item with work now says so again.
      if (items[i].state != DataItemState::Unchecked && items[i].state != DataItemState::NotNeeded)
        SendEvent(LogicEvent::TransferItemStarted, i);
    }
    const DataItemState state = items[i].state;
    if (state == DataItemState::UploadPending || state == DataItemState::UploadFailed) {
      items[i].state = DataItemState::UploadFailed;
      resultFlag = UploadExperienceDataToCloud(items[i]);
      if (resultFlag) items[i].state = DataItemState::Uploaded;
    } else if (state == DataItemState::Pending || state == DataItemState::Failed) {
      items[i].state = DownloadItemFiles(i, resultFlag) ? DataItemState::Done : DataItemState::Failed;
    }
    SendEvent(LogicEvent::TransferItemResult, i);
  }
  SendEvent(LogicEvent::TransferFinished, resultFlag ? 1 : 0);
}

bool CLogic::DownloadItemFiles(size_t index, bool& resultFlag) {
  std::vector<DownloadRecord> chosen;
  DownloadProgressContext context;
  for (const DownloadRecord& record : items[index].files) {
    if (record.selected != 1) continue;
    chosen.push_back(record);
    context.total = AddBytes(context.total, record.fileSize);
  }
  context.cancel = this;
  context.progress = this;
  if (chosen.empty()) {
    Logger::Write(LogLevel::Error, L"item [%s] has no file selected for download", items[index].key);
    return false;
  }
  for (const DownloadRecord& record : chosen) {
    const std::wstring name = platform::Utf8ToWide(record.fileName);
    SendEvent(LogicEvent::CurrentFile, reinterpret_cast<uintptr_t>(name.c_str()));
    if (!LocalPathIsSafe(record)) return false;
    if (!EnsureDirectory(record.localPath, true)) {
      Logger::Write(LogLevel::Error, L"cannot create the folder of [%s]", record.localPath);
      return false;
    }
    if (!DownloadAndVerify(context, record)) return false;
    resultFlag = true;
  }
  return true;
}
