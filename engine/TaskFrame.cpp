// Busy flag and start line of a task body.
#include "engine/TaskFrame.h"

#include "foundation/Logger.h"

TaskFrame::TaskFrame(CLogic& engine, int taskType) : engine_(engine), cancelScope_(&engine.cancel) {
  engine_.busy.store(true);
  Logger::Write(LogLevel::Trace, StartLine(taskType));
}

TaskFrame::~TaskFrame() { engine_.busy.store(false); }

const wchar_t* TaskFrame::StartLine(int taskType) {
  switch (taskType) {
    case TaskType::SyncData: return L"开始同步数据";
    case TaskType::SyncExperienceData: return L"开始同步体验改进数据";
    case TaskType::CheckUpdate: return L"开始检查更新";
    case TaskType::DownloadData: return L"开始下载数据";
    case TaskType::PrepareUpdateData: return L"开始准备更新数据";
    case TaskType::UpdateData: return L"开始更新数据";
    default: return L"";
  }
}
