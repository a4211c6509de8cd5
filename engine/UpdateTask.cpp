// Task 5: brings the chosen items into the management center: package files into its object
// store (then the packet sync or the patch notice), the experience item's consumption marks back
// to its data source. Task thread.
#include <optional>
#include <string>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/CUpdater.h"
#include "engine/CenterNotify.h"
#include "engine/MarkReturn.h"
#include "engine/TaskFrame.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

bool Retryable(DataItemState state) { return state == DataItemState::Pending || state == DataItemState::Failed; }

}  // namespace

void CLogic::UpdateData() {
  TaskFrame frame(*this, TaskType::UpdateData);
  const std::optional<std::wstring> assetName = asset::AssetName();
  bool anySuccess = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (cancel.load()) break;
    DataItem& item = items[i];
    if (!item.selected || item.state == DataItemState::Unchecked || item.state == DataItemState::ManualUpdate) continue;
    SendEvent(LogicEvent::UpdateItemStarted, i);
    if (item.name == kExperienceItemName) {
      if (Retryable(item.state)) {
        item.state = DataItemState::ReturningMarks;
        SendEvent(LogicEvent::UpdateItemStarted, i);
        const bool returned = engine::ReturnMarksToConsole();
        item.state = returned ? DataItemState::Done : DataItemState::Failed;
        anySuccess = anySuccess || returned;
      }
    } else if (Retryable(item.state)) {
      const bool done = UpdateItemFiles(item, assetName);
      item.state = done ? DataItemState::Done : DataItemState::Failed;
      anySuccess = anySuccess || done;
    }
    SendEvent(LogicEvent::UpdateItemResult, i);
  }
  SendEvent(LogicEvent::UpdateFinished, anySuccess ? 1 : 0);
}

bool CLogic::UpdateItemFiles(DataItem& item, const std::optional<std::wstring>& assetName) {
  if (item.files.empty()) return false;  // nothing to upload: no request at all
  CUpdater updater(static_cast<uint64_t>(item.totalBytes), this, this);
  bool result = false;
  for (const DownloadRecord& record : item.files) {
    const std::wstring name = platform::Utf8ToWide(record.fileName);
    SendEvent(LogicEvent::CurrentFile, reinterpret_cast<uintptr_t>(name.c_str()));
    result = updater.Upload(record);
    if (!result) break;
    if (!record.kbid.empty()) notifyKbids.insert(record.kbid);
  }
  if (item.key == kPatchItemKey) {
    // The notice goes out even after a failed file (with the ids stored so far); a notice the
    // center did not take fails the item, so the retry offers it and sends the notice again.
    if (!notifyKbids.empty() && !engine::IsolationToolNotifyPatch(notifyKbids)) result = false;
  } else if (result) {
    const std::wstring description =
        assetName ? GetUpdateFilePath(*assetName + L"/" + item.key + L".json") : std::wstring();
    result = engine::SyncByDiff(description.c_str());
  }
  return result;
}
