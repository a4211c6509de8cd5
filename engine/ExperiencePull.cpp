// Task 1 (placeholder).
#include "engine/CLogic.h"
#include "engine/TaskFrame.h"

void CLogic::SyncExperienceData() {
  TaskFrame frame(*this, TaskType::SyncExperienceData);
  SendEvent(LogicEvent::ExperienceSyncResult, items.empty() ? 0 : items.size() - 1);
}
void CLogic::BuildConsumeQuery(int32_t, int32_t, std::string& out) { out.clear(); }
