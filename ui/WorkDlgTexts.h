// The work dialog's fixed texts: per mode (title, description, status lines, tasks) and the
// state text ids that the engine's events put into a row for each item state.
// Pure lookups; any thread. An empty text means "leave the cell as it is" only where noted.
#pragma once

#include <cstdint>

#include "engine/EngineTypes.h"

namespace ui {

enum class WorkDlgMode : int32_t { Sync = 0, Download = 1, Update = 2 };

struct WorkDlgModeTexts {
  const wchar_t* title;        // TitleLabel; null: the skin's text stays
  const wchar_t* description;  // DescListLabel; null: the skin's text stays
  const wchar_t* startStatus;  // StatusLable while the first task runs
  const wchar_t* timerStatus;  // StatusLable while the second task runs (1000 ms timer)
  const wchar_t* retryText;    // ReTryButton text and user data
  int firstTask;
  int secondTask;
};

const WorkDlgModeTexts& TextsForMode(WorkDlgMode mode);

// Row state after event 8 (transfer result); null: the row stays as it is.
const wchar_t* TransferResultStateText(DataItemState state);
// Row state after event 14 (update result); null: unchanged.
const wchar_t* UpdateResultStateText(DataItemState state);
// Row state after event 11 (prepare result); "" for states without a text.
const wchar_t* PrepareResultStateText(DataItemState state);
// Row state after event 21 (experience item of the update list); "" for other states.
const wchar_t* PrepareExperienceStateText(DataItemState state);
// Row state after event 17 (experience item of the sync list); "" for other states.
const wchar_t* ExperienceAddedStateText(DataItemState state);

// States in which a checked item has work to do (pending, failed, upload pending/failed; in the
// download step also a failed check, which the download task checks again).
bool IsSelectableState(DataItemState state, WorkDlgMode mode);
// States that offer a retry: pending, failed, upload failed; in the download step also a failed
// check.
bool IsPendingState(DataItemState state, WorkDlgMode mode);

}  // namespace ui
