// Opens the work dialog modally over its opener and disposes of it afterwards: the dialog (and
// with it its engine) is deleted only once the engine's task has ended, so a task that is still
// returning from its last event never meets a deleted engine or dialog. User-interface thread.
#pragma once

#include "toolkit/Toolkit.h"
#include "ui/WorkDlgTexts.h"

namespace ui {

class WorkDlg;

// Creates the dialog with `opener` as parent, hides the opener while the dialog runs, shows it
// again afterwards; returns the dialog's close code.
toolkit::UINT RunWorkDlg(toolkit::CWindowWnd& opener, WorkDlgMode mode);

// Deletes the dialog now when its engine is idle, else as soon as it is (checked from the
// message loop, so the user-interface thread never blocks on the task).
void DeleteWorkDlgWhenIdle(WorkDlg* dialog);

}  // namespace ui
