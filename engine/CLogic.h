// The update engine: one per work dialog. Holds the work list, runs one task at a time on its
// own thread and reports every step to its owner through ILogicCallBack::OnLogicEvent.
//
// Threads: the owner (user-interface thread) creates the engine, calls StartTask, sets `cancel`
// and reads `busy`, the items and the progress pair; one task thread at a time runs the task
// bodies. IsCancel and OnProgress may be called from any thread. The work list carries no lock:
// the owner reads it while the task thread waits inside an event, or while no task runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/DataItem.h"
#include "engine/EngineTypes.h"
#include "engine/PatchEntry.h"
#include "foundation/Callbacks.h"

class CLogic : public ICtrlCallBack, public IDownloadCallBack {
 public:
  explicit CLogic(ILogicCallBack* owner);
  // Waits for the running task, so no task outlives its engine.
  ~CLogic();
  CLogic(const CLogic&) = delete;
  CLogic& operator=(const CLogic&) = delete;

  bool IsCancel() override;
  void OnProgress(int64_t total, int64_t done) override;

  // Clears the cancel flag and runs the task on the engine's task thread. A task started while
  // the previous one is still finishing waits for it before its body runs. Owner's thread.
  void StartTask(int taskType);
  // The thread body: runs the task of `taskType`; returns at once for a null engine or a type
  // outside 0..5.
  static void TaskThread(CLogic* engine, int taskType);
  // Called on the task thread each time a task body has returned (its last event sent or not;
  // `busy` is false by then), with the task type. Set once by the owner, before the first
  // StartTask; it must not block on the owner's thread.
  void SetTaskEndHook(std::function<void(int taskType)> hook) { taskEndHook = std::move(hook); }

  // Task bodies (task thread).
  void SyncVersions();
  void SyncExperienceData();
  void CheckUpdate();
  void DownloadData();
  void PrepareUpdateData();
  void UpdateData();

  // Task 2: exports, downloads and unpacks the patch library into the patch folder; false when
  // the export, its description or a library file failed (each logged where it failed).
  bool DownloadPatchLibrary(const std::wstring& assetFolder, const std::wstring& patchFolder);

  // Sync task helpers.
  std::string GetUpdatePlatVersion();
  static bool GetUserExperiencePlanFlag();
  // The consume query of the experience-data pull (replaces `out`).
  static void BuildConsumeQuery(int32_t count, int32_t consumeOption, std::string& out);

  std::vector<DataItem> items;
  std::map<std::string, PatchEntry> patchMap;
  std::vector<std::pair<std::string, PatchEntry>> patchList;
  std::map<std::string, bool> patchKbids;
  std::atomic<bool> cancel{false};
  std::atomic<int64_t> progressTotal{0};
  std::atomic<int64_t> progressDone{0};
  std::atomic<bool> busy{false};
  ILogicCallBack* sink = nullptr;
  std::string platformVersion;
  std::set<std::string> notifyKbids;
  bool firstPull = true;
  std::string interfaceVersion;

  // Sends one event when a sink is set (task thread).
  void SendEvent(int code, uintptr_t param);

 private:
  // Sizing row kept from the first probe of this engine (experience-data pull).
  friend class ExperiencePull;
  int32_t pullCount = 0;
  int32_t pullRequestsPerWorker = 0;

  // Task 0 steps: the product listing (returns the listing's flag) and the experience item.
  bool ListProducts(const std::wstring& assetName);
  void AddExperienceItem(const std::wstring& assetName, int64_t maxMiB);

  // Task 2 steps (CheckUpdate.cpp): one item each; true when the item's check succeeded.
  bool CheckProductItem(DataItem& item, const std::wstring& assetName, const std::wstring& assetFolder);
  bool CheckPatchItem(DataItem& item, const std::wstring& assetFolder, const std::wstring& patchFolder);
  void CheckExperienceItem(DataItem& item, const std::wstring& assetName);
  // Task 2: checks item `index` (its state starts as unchecked) and sends its result event; true
  // when a product or the patch item was checked (the experience item counts for nothing here).
  bool CheckItem(size_t index, const std::wstring& assetName, const std::wstring& assetFolder);
  // Task 3: an item whose check failed (or was never reached) is checked again as task 2 checks
  // it, with the same result event, before its transfer: the retry of a failed check.
  void RecheckItem(size_t index);

  // Task 3 steps (DownloadTask.cpp, RelayUploadTask.cpp): the selected files of item `index`
  // (true when every one is present and valid; sets the flag of the last event for each good
  // file), and the relay upload of the experience item (true when entries were posted and
  // nothing failed or was cancelled).
  bool DownloadItemFiles(size_t index, bool& resultFlag);
  bool UploadExperienceDataToCloud(DataItem& item);
  // Task 5 step (UpdateTask.cpp): uploads the item's files in order and notifies the center;
  // true when every file is in the store and the center took the notice: the packet sync of a
  // product item, the patch notice of the patch item (when there are KB ids to send).
  bool UpdateItemFiles(DataItem& item, const std::optional<std::wstring>& assetName);

  void SendStartFailure(int taskType);

  // The task thread. threadMutex guards taskThread and closing: the new thread itself may ask for
  // a start (and is refused) before StartTask has finished storing it.
  std::mutex threadMutex;
  std::thread taskThread;
  bool closing = false;
  std::function<void(int)> taskEndHook;  // written before the first task thread exists
};
