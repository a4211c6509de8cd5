// Support for the patch dialog tests: a real work dialog (offscreen) whose engine holds a patch
// list built in the test, with its patch row, and a patch selection dialog opened over it.
// User-interface (test main) thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WorkDlgHarness.h"
#include "toolkit/WindowRegistry.h"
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
  // With `waitFilled` false it returns while the rows are still coming in.
  ui::PatchFilterDlg& OpenFilter(bool waitFilled = true);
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

template <class T>
T* FindOpenWindow() {
  for (toolkit::HWND hwnd : toolkit::WindowRegistry::All()) {
    if (auto* w = dynamic_cast<T*>(toolkit::WindowRegistry::Lookup(hwnd))) return w;
  }
  return nullptr;
}

// Runs `step` inside the modal loop that the next click opens, once `ready` holds (bounded
// retries); closes whatever window of kind T is open when `ready` never comes.
template <class T>
void WhenOpen(std::function<bool(T&)> ready, std::function<void(T&)> step, int tries = 400) {
  toolkit::PostTask([ready, step, tries] {
    T* w = FindOpenWindow<T>();
    if (w != nullptr && ready(*w)) {
      step(*w);
    } else if (tries > 0) {
      WhenOpen<T>(ready, step, tries - 1);
    } else if (w != nullptr) {
      ADD_FAILURE() << "the dialog never got ready";
      w->Close(0);
    }
  });
}

}  // namespace uitest
