// Support for the patch dialog tests: a real work dialog (offscreen) whose engine holds a patch
// list built in the test, with its patch row, and a patch selection dialog opened over it.
// User-interface (test main) thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WorkDlgHarness.h"
#include "ui/PathFilterDlg.h"

namespace uitest {

struct TestPatch {
  std::string kbid;
  bool selected = true;
  uint64_t fileSize = 0;  // one file per patch
};

class PatchDlgFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fills the engine with a product item and the patch item holding `patches`, and lets the work
  // dialog build both rows (the patch row with its count and button).
  void MakePatches(const std::vector<TestPatch>& patches);
  // Opens the patch selection dialog over the work dialog and waits for its list.
  ui::PatchFilterDlg& OpenFilter();
  bool FilterClosed() const;
  // Clicks the check box of row i of the selection dialog through the input path.
  void ClickRow(size_t i);
  bool RowChecked(size_t i) const;
  std::vector<bool> EngineSelection() const;
  ui::CMyListContainerElementUI* PatchRow() { return harness->Row(1); }
  DataItem& PatchItem() { return harness->Engine().items.back(); }

  std::unique_ptr<BoxRecorder> boxes;
  std::unique_ptr<WorkDlgHarness> harness;
  std::unique_ptr<ui::PatchFilterDlg> filter;
};

// Clicks the centre of a visible control of `window`.
bool ClickControl(toolkit::WindowImplBase& window, toolkit::CControlUI* control);

}  // namespace uitest
