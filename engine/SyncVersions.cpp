// Task 0 (placeholder until the center requests are wired).
#include "engine/CLogic.h"
#include "engine/TaskFrame.h"

void CLogic::SyncVersions() {
  TaskFrame frame(*this, TaskType::SyncData);
  SendEvent(LogicEvent::SyncFinished, 0);
}
std::string CLogic::GetUpdatePlatVersion() { return std::string(); }
bool CLogic::GetUserExperiencePlanFlag() { return false; }
