// The engine's enumerations: task types, work-item states and the event codes that the engine
// sends to its owner through ILogicCallBack::OnLogicEvent. Plain ints on the wire.
#pragma once

#include <cstdint>

namespace TaskType {
enum : int32_t {
  SyncData = 0,
  SyncExperienceData = 1,
  CheckUpdate = 2,
  DownloadData = 3,
  PrepareUpdateData = 4,
  UpdateData = 5,
};
}  // namespace TaskType

// A work item's state. 5 is not used.
enum class DataItemState : int32_t {
  Unchecked = 0,
  Pending = 1,
  Failed = 2,
  Done = 3,
  NotNeeded = 4,
  UploadPending = 6,
  Uploaded = 7,
  UploadFailed = 8,
  UploadNotNeeded = 9,
  ReturningMarks = 10,
  ManualUpdate = 11,
};

// Event codes; the parameter is an item index, a flag (1/0) on a task's last event, or 0.
namespace LogicEvent {
enum : int32_t {
  SyncFailed = 0,
  SyncItemAdded = 1,
  SyncFinished = 2,
  CheckNotSynced = 3,
  CheckItemAdded = 4,
  CheckItemResult = 5,
  CheckFinished = 6,
  TransferItemStarted = 7,
  TransferItemResult = 8,
  TransferFinished = 9,
  PrepareItemAdded = 10,
  PrepareItemResult = 11,
  PrepareFinished = 12,
  UpdateItemStarted = 13,
  UpdateItemResult = 14,
  UpdateFinished = 15,
  CurrentFile = 16,  // parameter: const wchar_t* file name, valid only during the call
  ExperienceItemAdded = 17,
  ExperienceSyncStarted = 18,
  ExperienceSyncResult = 19,
  UploadCheckResult = 20,
  PrepareExperienceItem = 21,
};
}  // namespace LogicEvent
