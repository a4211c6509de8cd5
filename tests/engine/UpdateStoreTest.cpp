// Task 5 with the patch item against the real test object store: the patch notice decides the
// item's result, and the retry that a refused notice leads to.
#include <gtest/gtest.h>

#include "tests/engine/UploaderFixture.h"

namespace {

using peers::CenterEndpoint;

class UpdateStoreTest : public UploaderFixture {};

// A notice the center did not take (an error status, a reply that says failure, a cut
// connection) fails the patch item although its file is stored. The retry finds the file in the
// store, sends none of it again, and sends the notice once more.
TEST_F(UpdateStoreTest, RefusedPatchNoticeFailsTheItemAndTheRetrySendsItAgain) {
  const std::pair<const char*, peers::CenterFault> cases[] = {
      {"status 500", {500, "{\"code\":500}", 1}},
      {"reply says failure", {200, "{\"code\":5,\"message\":\"refused\"}", 1}},
      {"cut connection", {200, std::string(200, ' '), 1, true}},
  };
  uint32_t seed = 40;
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    const std::string kb = "KB" + std::to_string(seed);
    DownloadRecord file = MakeFile("patch", kb + ".msu", 6000, ++seed);
    file.kbid = kb;
    DataItem patch;
    patch.name = kPatchItemName;
    patch.key = kPatchItemKey;
    patch.state = DataItemState::Pending;
    patch.totalBytes = 6000;
    patch.files = {file};
    EventRecorder first;
    CLogic engine(&first);
    engine.items = {patch};
    State().SetFault(CenterEndpoint::PatchNotice, fault);
    const size_t noticesBefore = State().CountRequests(CenterEndpoint::PatchNotice);
    RunTask(engine, first, TaskType::UpdateData, LogicEvent::UpdateFinished);
    EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
    EXPECT_EQ(first.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::UpdateFinished, 0}));
    EXPECT_EQ(State().CountRequests(CenterEndpoint::PatchNotice), noticesBefore + 1);
    EXPECT_EQ(Stored(Key(file)), LocalBytes(file));

    const size_t skippedBefore = Count(Log(), "s3 already exists file");
    EventRecorder retry;
    engine.sink = &retry;
    RunTask(engine, retry, TaskType::UpdateData, LogicEvent::UpdateFinished);
    EXPECT_EQ(engine.items[0].state, DataItemState::Done);
    EXPECT_EQ(retry.CodesAndParams().back(), (std::pair<int, uintptr_t>{LogicEvent::UpdateFinished, 1}));
    EXPECT_EQ(Count(Log(), "s3 already exists file"), skippedBefore + 1);
    const auto requests = State().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(State().CountRequests(CenterEndpoint::PatchNotice), noticesBefore + 2);
    EXPECT_EQ(requests.back().path, "/PatchV1/IsolationToolNotifyPatch");
    EXPECT_NE(requests.back().body.find("\"kb_ids\":[\"" + kb + "\"]"), std::string::npos) << requests.back().body;
  }
}

}  // namespace
