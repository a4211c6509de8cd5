// Engine object: task start and dispatch, cancel flag, progress pair and events; each task body
// has its own file.
#include "engine/CLogic.h"

#include <exception>
#include <memory>
#include <system_error>

#include "engine/TaskFrame.h"
#include "foundation/Logger.h"

CLogic::CLogic(ILogicCallBack* owner) : sink(owner) {}

CLogic::~CLogic() {
  std::thread last;
  {
    std::lock_guard<std::mutex> lock(threadMutex);
    closing = true;
    last = std::move(taskThread);
  }
  if (!last.joinable()) return;
  if (last.get_id() == std::this_thread::get_id()) {
    // Deleted from inside its own task (an owner reacting on the task thread): the body has
    // returned into this destructor, so nothing of the engine is touched after it.
    Logger::Write(LogLevel::Warning, L"engine deleted on its own task thread");
    last.detach();
    return;
  }
  last.join();
}

bool CLogic::IsCancel() { return cancel.load(); }

void CLogic::OnProgress(int64_t total, int64_t done) {
  progressDone.store(done);
  progressTotal.store(total);
}

void CLogic::SendEvent(int code, uintptr_t param) {
  if (sink != nullptr) sink->OnLogicEvent(code, param);
}

void CLogic::StartTask(int taskType) {
  cancel.exchange(false);
  std::unique_lock<std::mutex> lock(threadMutex);
  if (closing) {
    Logger::Write(LogLevel::Error, L"task %d not started: the engine is closing", taskType);
    return;
  }
  if (taskThread.joinable() && taskThread.get_id() == std::this_thread::get_id()) {
    Logger::Write(LogLevel::Error, L"task %d not started: asked for from the running task", taskType);
    return;
  }
  // The previous thread (if any) is joined by the new one before its body runs, so one task
  // runs at a time and an owner that starts a task while handling a last event cannot deadlock.
  // The new thread waits for the lock, so it runs only once taskThread names it.
  auto previous = std::make_shared<std::thread>(std::move(taskThread));
  try {
    taskThread = std::thread([this, taskType, previous]() {
      { std::lock_guard<std::mutex> started(threadMutex); }
      if (previous->joinable()) previous->join();
      TaskThread(this, taskType);
      if (taskEndHook) taskEndHook(taskType);
    });
  } catch (const std::system_error& e) {
    // No new thread will join the previous one: do it here, outside the lock.
    lock.unlock();
    Logger::WriteA(LogLevel::Error, "task %d: thread not started: %s", taskType, e.what());
    if (previous->joinable()) previous->join();
    SendStartFailure(taskType);
    if (taskEndHook) taskEndHook(taskType);
  }
}

// The thread could not be created: the owner still gets the task's last event, with flag 0.
void CLogic::SendStartFailure(int taskType) {
  const uintptr_t last = items.empty() ? 0 : items.size() - 1;
  switch (taskType) {
    case TaskType::SyncData: SendEvent(LogicEvent::SyncFinished, 0); break;
    case TaskType::SyncExperienceData: SendEvent(LogicEvent::ExperienceSyncResult, last); break;
    case TaskType::CheckUpdate: SendEvent(LogicEvent::CheckFinished, 0); break;
    case TaskType::DownloadData: SendEvent(LogicEvent::TransferFinished, 0); break;
    case TaskType::PrepareUpdateData: SendEvent(LogicEvent::PrepareFinished, 0); break;
    case TaskType::UpdateData: SendEvent(LogicEvent::UpdateFinished, 0); break;
    default: break;
  }
}

void CLogic::TaskThread(CLogic* engine, int taskType) {
  if (engine == nullptr || taskType < TaskType::SyncData || taskType > TaskType::UpdateData) return;
  try {
    switch (taskType) {
      case TaskType::SyncData: engine->SyncVersions(); break;
      case TaskType::SyncExperienceData: engine->SyncExperienceData(); break;
      case TaskType::CheckUpdate: engine->CheckUpdate(); break;
      case TaskType::DownloadData: engine->DownloadData(); break;
      case TaskType::PrepareUpdateData: engine->PrepareUpdateData(); break;
      case TaskType::UpdateData: engine->UpdateData(); break;
    }
  } catch (const std::exception& e) {
    // No exception is meant to leave a body; should one do so, it ends here, not the process.
    Logger::WriteA(LogLevel::Error, "task %d ended by an exception: %s", taskType, e.what());
  }
}


