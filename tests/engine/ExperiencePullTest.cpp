// Task 1 against the emulated center's Kafka data source: the probe and the passes, the exact
// content of the data files, the download marks, the outcomes, and the answers that must neither
// loop nor crash.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "engine/CLogic.h"
#include "engine/ExperienceFiles.h"
#include "engine/ExperiencePages.h"
#include "tests/engine/CenterFixture.h"
#include "tests/engine/RefusedOpen.h"

namespace {

using peers::CenterEndpoint;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Events = std::vector<std::pair<int, uintptr_t>>;

// Builds one entry as the engine is expected to write it, compact with no spaces. The message is
// inserted unescaped, so it matches only text without quotes, backslashes or control characters,
// as Messages produces.
std::string Entry(int partition, int64_t offset, const std::string& message) {
  return "{\"partition\":" + std::to_string(partition) + ",\"offset\":" + std::to_string(offset) +
         ",\"msgPack\":\"" + message + "\"}";
}

// The same arguments always give the same strings, so a test rebuilds its expected text by calling
// it again; Messages(1, 2) gives "m1-0" and "m1-1", each followed by 120 dots.
std::vector<std::string> Messages(int partition, int n, size_t pad = 120) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("m" + std::to_string(partition) + "-" + std::to_string(i) + std::string(pad, '.'));
  return out;
}

class ExperiencePullTest : public CenterFixture {
 protected:
  std::wstring AssetName() const { return oid_ + L"_" + id_; }
  // Section holding the partition and offset mark lists for this asset; its name joins oid_ and
  // id_ with an underscore.
  std::wstring DownloadSection() const { return L"partition_offset_Download_" + AssetName(); }
  // An engine whose work list ends with the experience item, as task 0 leaves it.
  std::unique_ptr<CLogic> NewEngine(EventRecorder& rec) {
    // Tests read the experience item through items.back(), which relies on it being pushed last.
    auto engine = std::make_unique<CLogic>(&rec);
    DataItem product;
    product.key = product.name = L"norwen_win_client";
    engine->items.push_back(product);
    DataItem item;
    item.key = item.name = L"ids_e_i_data";
    item.state = DataItemState::Pending;
    engine->items.push_back(item);
    return engine;
  }
  std::string DataFile(int n) const { return ReadFile(ExperienceFolder() / ("experience_improved_data-" + std::to_string(n) + ".json")); }
};

TEST_F(ExperiencePullTest, FirstRunStoresEveryMessageOnceInOrder) {
  // Partition 1 is filled first, yet its entries land after partition 0's: the file is ordered by
  // partition, then offset.
  State().AddMessages(1, 40, Messages(1, 3));
  State().AddMessages(0, 0, Messages(0, 7));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::ExperienceSyncStarted, 1}, {LogicEvent::ExperienceSyncResult, 1}}));
  // The result event arrives while busy is still set, so the engine clears the flag only after
  // sending it.
  EXPECT_TRUE(rec.Events().back().busy);
  std::string expected = "{\"experience_improved_data\":[";
  for (int i = 0; i < 7; ++i) expected += Entry(0, i, Messages(0, 7)[static_cast<size_t>(i)]) + ",";
  for (int i = 0; i < 3; ++i) expected += Entry(1, 40 + i, Messages(1, 3)[static_cast<size_t>(i)]) + (i < 2 ? "," : "");
  expected += "]}";
  EXPECT_EQ(DataFile(0), expected);
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,1,");
  // Each mark is the highest offset stored: partition 0 holds offsets 0 to 6, partition 1 holds 40
  // to 42.
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"6,42,");
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
  EXPECT_EQ(engine->items.back().totalBytes, static_cast<int64_t>(expected.size()));
  EXPECT_FALSE(engine->firstPull);
  const auto requests = State().Requests();
  ASSERT_FALSE(requests.empty());
  // The probe asks for one message with consume_option 1. The next request uses count 5, the count
  // SizingForProbe gives for a reply of up to 20480 bytes.
  EXPECT_EQ(requests[0].query,
            "{\"topic\":\"ty_kestrane_improvement_plan_pack\",\"consumer_group\":\"offline_tool\",\"count\":1,\"consume_option\":1}");
  EXPECT_EQ(requests[1].query,
            "{\"topic\":\"ty_kestrane_improvement_plan_pack\",\"consumer_group\":\"offline_tool\",\"count\":5,\"consume_option\":0}");
  EXPECT_EQ(engine->progressDone.load(), static_cast<int64_t>(expected.size()));
  // progressTotal is expected at 1 GiB (1024 × 1048576), not the stored size that progressDone
  // matches.
  EXPECT_EQ(engine->progressTotal.load(), 1024LL * 1048576);
}

TEST_F(ExperiencePullTest, NothingOnFirstRunThenAllPulledOnLaterRuns) {
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  // With nothing pulled on the engine's first run the item is NotNeeded; later empty runs give
  // Done because firstPull is then false.
  EXPECT_EQ(engine->items.back().state, DataItemState::NotNeeded);
  // The probe, then one request per worker: a reply under 100 bytes ends a worker.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ExperienceData), 11u);
  EXPECT_EQ(DataFile(0), "{\"experience_improved_data\":[]}");
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"<missing>");  // an empty map writes nothing

  State().AddMessages(2, 0, Messages(2, 2));
  EventRecorder rec2;
  // A fresh recorder replaces the old one, because WaitFor matches any event already recorded and
  // the old recorder holds an ExperienceSyncResult.
  engine->sink = &rec2;
  RunTask(*engine, rec2, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
  EventRecorder rec3;
  engine->sink = &rec3;
  RunTask(*engine, rec3, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);  // nothing new, but not the first pull
  EXPECT_EQ(DataFile(0), "{\"experience_improved_data\":[" + Entry(2, 0, Messages(2, 2)[0]) + "," +
                             Entry(2, 1, Messages(2, 2)[1]) + "]}");
}

TEST_F(ExperiencePullTest, FailedProbeLeavesFilesAndMarksAlone) {
  // Marks preset to partition 0 at offset 5 must survive a probe answered with 503.
  SetSetting(DownloadSection(), L"partition", L"0,");
  SetSetting(DownloadSection(), L"offset", L"5,");
  State().SetFault(CenterEndpoint::ExperienceData, {503, "{\"code\":503}", -1});
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Failed);
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,");
  EXPECT_TRUE(std::filesystem::is_directory(ExperienceFolder()));
  // The folder is made but stays empty: a failed probe creates no file 0.
  EXPECT_TRUE(std::filesystem::is_empty(ExperienceFolder()));
}

// A probe whose connection is cut fails like any failed probe.
TEST_F(ExperiencePullTest, CutProbeFails) {
  State().AddMessages(0, 0, Messages(0, 2));
  State().SetFault(CenterEndpoint::ExperienceData, {200, std::string(400, ' '), -1, true, 0});
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Failed);
}

TEST_F(ExperiencePullTest, WorkerFailureOfALaterRunGivesStateUnchecked) {
  State().AddMessages(0, 0, Messages(0, 2));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  ASSERT_EQ(engine->items.back().state, DataItemState::Done);
  // Every request to the data endpoint now gets a 404; after a successful run this gives Unchecked
  // rather than Failed.
  State().SetFault(CenterEndpoint::ExperienceData, {404, "gone", -1});
  EventRecorder rec2;
  engine->sink = &rec2;
  RunTask(*engine, rec2, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Unchecked);
  State().ClearFault(CenterEndpoint::ExperienceData);
  EventRecorder rec3;
  engine->sink = &rec3;
  RunTask(*engine, rec3, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);  // the old failure does not stick
}

// Rows at or below the download marks, repeated rows and rows out of order: each message is
// stored once, in order, and the marks rise.
TEST_F(ExperiencePullTest, MarksDuplicatesAndOrder) {
  SetSetting(DownloadSection(), L"partition", L"0,");
  SetSetting(DownloadSection(), L"offset", L"1500,");
  WriteFile(ExperienceFolder() / "experience_improved_data-0.json", "{\"experience_improved_data\":[]}");
  // Partition 0 holds offsets 1499 to 1501 against a mark of 1500, so only 1501 is new; partition
  // 3 has no mark, so 7 and 8 are both stored.
  State().AddMessages(0, 1499, Messages(0, 3));
  State().AddMessages(3, 7, Messages(3, 2));
  State().SetQuirks({true, true, false, -1});
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(DataFile(0), "{\"experience_improved_data\":[" + Entry(0, 1501, Messages(0, 3)[2]) + "," +
                             Entry(3, 7, Messages(3, 2)[0]) + "," + Entry(3, 8, Messages(3, 2)[1]) + "]}");
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,3,");
  // Lists are sorted by partition, and each mark rises to the highest stored offset, 1501 and 8.
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"1501,8,");
}

// Holds the size of files this process may write below `bytes` (writes beyond it fail with EFBIG
// instead of raising SIGXFSZ) until it goes out of scope.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered and the hard one is kept, so the destructor can raise it back;
  // the old limit and handler are saved for that.
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is restored before the handler, so no write can pass the lowered limit once
    // SIGXFSZ is handled as before.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// Entries that cannot be stored move no download mark: a later pull must still take them.
TEST_F(ExperiencePullTest, MarksMoveOnlyWithStoredEntries) {
  SetSetting(DownloadSection(), L"partition", L"0,");
  SetSetting(DownloadSection(), L"offset", L"4,");
  const std::string empty = "{\"experience_improved_data\":[]}";
  WriteFile(ExperienceFolder() / "experience_improved_data-0.json", empty);
  // Forty messages of about 1000 bytes at offsets 0 to 39. With the mark at 4, 35 are new, far
  // over the 16384 bytes allowed.
  State().AddMessages(0, 0, Messages(0, 40, 1000));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  {
    const FileSizeLimit limit(16384);  // room for the settings, not for the entries
    RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  }
  EXPECT_EQ(engine->items.back().state, DataItemState::Failed);
  EXPECT_EQ(DataFile(0), empty);
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,");
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"4,");
  // Only file 0 remains: the failed rewrite leaves no temporary behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ExperienceFolder()), std::filesystem::directory_iterator()), 1);
}

// A folder without data files but with marks of an earlier trip: marks cleared, file 0 made.
TEST_F(ExperiencePullTest, EmptyFolderClearsOldMarks) {
  SetSetting(DownloadSection(), L"partition", L"0,");
  SetSetting(DownloadSection(), L"offset", L"99,");
  State().AddMessages(0, 5, Messages(0, 1));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(DataFile(0), "{\"experience_improved_data\":[" + Entry(0, 5, Messages(0, 1)[0]) + "]}");
  // Offset 5 lies below the old mark of 99, so it is stored only because the marks were cleared;
  // the new mark is 5.
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"5,");
}

// Files 0 to 10 present (one damaged): the damaged one is deleted and entries go to file 10.
TEST_F(ExperiencePullTest, FormatCheckAndNumericOrder) {
  // File 4 has an object where the array should be, so the check deletes it while the others stay.
  for (int n = 0; n <= 10; ++n) {
    WriteFile(ExperienceFolder() / ("experience_improved_data-" + std::to_string(n) + ".json"),
                  n == 4 ? "{\"experience_improved_data\":{}}" : "{\"experience_improved_data\":[]}");
  }
  State().AddMessages(0, 0, Messages(0, 1));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_FALSE(std::filesystem::exists(ExperienceFolder() / "experience_improved_data-4.json"));
  EXPECT_EQ(DataFile(9), "{\"experience_improved_data\":[]}");
  // Entries go to file 10, the highest by number; in text order file 9 would sort last.
  EXPECT_EQ(DataFile(10), "{\"experience_improved_data\":[" + Entry(0, 0, Messages(0, 1)[0]) + "]}");
}

// A data file the running user may not read is not a damaged one: it stays with its entries, the
// run fails before anything is stored (in it or a later file), and no mark moves past it.
TEST_F(ExperiencePullTest, UnreadableFileIsKeptAndNothingIsStoredOrMarked) {
  SetSetting(DownloadSection(), L"partition", L"0,");
  SetSetting(DownloadSection(), L"offset", L"4,");
  std::vector<std::string> held;
  for (int n = 0; n <= 2; ++n) {
    // Files 0 to 2 hold partition 0 offsets 2, 3 and 4, matching the mark of 4.
    held.push_back("{\"experience_improved_data\":[" + Entry(0, n + 2, "m" + std::to_string(n)) + "]}");
    WriteFile(ExperienceFolder() / ("experience_improved_data-" + std::to_string(n) + ".json"), held.back());
  }
  // The center holds offsets 0 to 8; 5 to 8 lie past the mark.
  State().AddMessages(0, 0, Messages(0, 9));
  EventRecorder rec;
  auto engine = NewEngine(rec);
  {
    const RefusedOpen refused("experience_improved_data-1.json");
    RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  }
  // The event sequence is the same as for a successful run; only the item state shows the failure.
  EXPECT_EQ(rec.CodesAndParams(), (Events{{LogicEvent::ExperienceSyncStarted, 1}, {LogicEvent::ExperienceSyncResult, 1}}));
  EXPECT_EQ(engine->items.back().state, DataItemState::Failed);
  for (int n = 0; n <= 2; ++n) EXPECT_EQ(DataFile(n), held[static_cast<size_t>(n)]) << n;
  EXPECT_FALSE(std::filesystem::exists(ExperienceFolder() / "experience_improved_data-3.json"));
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,");
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"4,");
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ExperienceData), 1u);  // the probe only
  const std::string log = LogText();
  // The log must name the unreadable file with the system's error text and must not report it as
  // malformed.
  EXPECT_NE(log.find("experience_improved_data-1.json] cannot be read: Permission denied"), std::string::npos) << log;
  EXPECT_EQ(log.find("format exists error"), std::string::npos);

  // Readable again: the next run keeps the stored entries and goes on from the marks.
  EventRecorder rec2;
  engine->sink = &rec2;
  RunTask(*engine, rec2, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
  EXPECT_EQ(DataFile(1), held[1]);
  // The second run takes offsets 5 to 8, so the mark moves from 4 to 8.
  EXPECT_EQ(Setting(DownloadSection(), L"offset"), L"8,");
}

TEST_F(ExperiencePullTest, FolderLimitEndsTheRun) {
  // With MaxSize 1 the file must reach at least 1 MiB yet stay under 4 MiB. The run still counts
  // as Done, with totalBytes equal to the file size.
  SetSetting(L"TheMaxDateSize", L"MaxSize", L"1");
  State().AddGeneratedMessages(0, 0, 400, 10000);
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  const int64_t size = static_cast<int64_t>(DataFile(0).size());
  EXPECT_GE(size, 1048576);
  EXPECT_LT(size, 4 * 1048576);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
  EXPECT_EQ(engine->items.back().totalBytes, size);
}

// A source that never moves on, or sends only rows that cannot be stored, ends the run.
TEST_F(ExperiencePullTest, SourcesThatWouldRepeatForEverEndTheRun) {
  State().AddMessages(0, 0, Messages(0, 3));
  State().SetQuirks({false, false, true, -1});
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
  // The bound of the probe plus 2 × 10 × 10 requests shows the run ends instead of repeating.
  EXPECT_LE(State().CountRequests(CenterEndpoint::ExperienceData), 1u + 2 * 10 * 10);

  State().SetQuirks({});
  // Offset 3000000000 is above 2147483647, the largest 32-bit int; the mark list keeps only
  // partition 0 from the first part.
  State().AddMessages(5, 3000000000LL, Messages(5, 2));
  EventRecorder rec2;
  auto engine2 = NewEngine(rec2);
  RunTask(*engine2, rec2, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"0,");  // partition 5 never stored
}

TEST_F(ExperiencePullTest, MalformedPagesAreSkipped) {
  const std::string pad(120, ' ');
  // Each page is padded by 120 spaces so the reply stays above the 100-byte cutoff that ends a
  // worker. A row carries partition, offset and message as its second to fourth items, and these
  // pages break it by wrong type, a missing item, the wrong root or truncation.
  const char* pages[] = {"{\"rows\":{}}", "[1,2,3]", "{\"rows\":[[\"t\",0,1]]}", "{\"rows\":[[\"t\",\"0\",1,\"m\"]]}",
                         "{\"rows\":[[\"t\",0,1.5,\"m\"]]}", "{\"rows\":[[\"t\",0,1,{}]]}", "{\"rows\":[[\"t\",0,1,\"m\"]",
                         "{\"rows\":[7,null,[\"t\",0,2,\"ok\"]]}"};
  for (const char* page : pages) {
    State().SetFault(CenterEndpoint::ExperienceData, {200, std::string(page) + pad, 1});
    EventRecorder rec;
    auto engine = NewEngine(rec);
    RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
    EXPECT_NE(engine->items.back().state, DataItemState::Failed) << page;
  }
  // Each page ran with a new engine against the same folder, and only the valid row of the last
  // page, partition 0 offset 2, was stored; 7 and null in that page are skipped.
  EXPECT_EQ(DataFile(0), "{\"experience_improved_data\":[" + Entry(0, 2, "ok") + "]}");
}

// The sizing row of the engine's first probe stays for its later runs.
TEST_F(ExperiencePullTest, LaterRunsKeepTheFirstProbesSizing) {
  State().AddGeneratedMessages(0, 0, 3, 200000);
  EventRecorder rec;
  auto engine = NewEngine(rec);
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  State().AddGeneratedMessages(0, 3, 3, 200000);
  EventRecorder rec2;
  engine->sink = &rec2;
  RunTask(*engine, rec2, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  // Every request of both runs must ask for count 1, which SizingForProbe gives for a probe reply
  // over 102400 bytes.
  for (const auto& r : State().Requests()) {
    EXPECT_NE(r.query.find("\"count\":1,"), std::string::npos) << r.query;
  }
  EXPECT_EQ(engine->items.back().state, DataItemState::Done);
}

// A cancel before the probe's request: the probe is not sent, no pass starts, no mark moves,
// and the pull ends as cancelled.
TEST_F(ExperiencePullTest, CancelBeforeTheProbeEndsThePull) {
  State().AddGeneratedMessages(0, 0, 5000, 200);
  EventRecorder rec;
  auto engine = NewEngine(rec);
  // The reaction runs on the task thread right after Started is recorded, so cancel is set before
  // the probe would be sent.
  rec.OnEvent([&](int code, uintptr_t) {
    if (code == LogicEvent::ExperienceSyncStarted) engine->cancel.store(true);
  });
  RunTask(*engine, rec, TaskType::SyncExperienceData, LogicEvent::ExperienceSyncResult);
  EXPECT_EQ(engine->items.back().state, DataItemState::Failed);
  // The engine clears cancel when the pull ends, so it does not carry into the next task.
  EXPECT_FALSE(engine->cancel.load());
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ExperienceData), 0u);
  EXPECT_EQ(Setting(DownloadSection(), L"partition"), L"<missing>");
}

TEST_F(ExperiencePullTest, MissingAssetOrItemFailsAtOnce) {
  EventRecorder rec;
  // An engine with no items at all fails at once with SyncFailed.
  CLogic engine(&rec);  // no experience item
  RunTask(engine, rec, TaskType::SyncExperienceData, LogicEvent::SyncFailed);
  // An asset with an empty first value fails too: SyncFailed with param 0 is the only event, and
  // neither engine sends a request.
  SetAsset(L"", L"asset1");
  EventRecorder rec2;
  auto engine2 = NewEngine(rec2);
  RunTask(*engine2, rec2, TaskType::SyncExperienceData, LogicEvent::SyncFailed);
  EXPECT_EQ(rec2.CodesAndParams(), (Events{{LogicEvent::SyncFailed, 0}}));
  EXPECT_TRUE(State().Requests().empty());
}

TEST(ExperiencePages, SizingTable) {
  // Each row maps probe bytes to (count, requestsPerWorker), with inclusive bounds: 20480 gives
  // (5, 10), 20481 gives (5, 5), 102400 gives (5, 1) and 102401 gives (1, 1).
  const std::pair<uint64_t, std::pair<int, int>> cases[] = {
      {0, {5, 10}},      {20480, {5, 10}},  {20481, {5, 5}},    {40960, {5, 5}},
      {40961, {5, 1}},   {102400, {5, 1}},  {102401, {1, 1}},   {1024000, {1, 1}}, {50000000, {1, 1}}};
  for (auto [bytes, row] : cases) {
    const PullSizing s = SizingForProbe(bytes);
    EXPECT_EQ(std::make_pair(s.count, s.requestsPerWorker), row) << bytes;
  }
}

TEST(ExperiencePages, FirstMessageOfARepeatedRowWins) {
  // Partition 1 starts with mark 10, partition 0 with none.
  PartitionMap marks{{1, 10}};
  std::deque<std::string> pages = {"{\"rows\":[[0,0,3,\"first\"],[0,1,10,\"old\"],[0,1,11,\"new\"]]}",
                                   "{\"rows\":[[0,0,3,\"second\"],[0,0,2,\"earlier\"]]}"};
  // Offset 10 of partition 1 is at its mark and is dropped. The second page's row at partition 0
  // offset 3 repeats one already seen, so "first" stays. Output is sorted, offset 2 before 3.
  auto entries = PagesToEntries(pages, marks);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].offset, 2);
  EXPECT_EQ(entries[1].message, "first");
  EXPECT_EQ(entries[2].message, "new");
  // Each mark rises to the highest kept offset: 3 for partition 0 and 11 for partition 1.
  EXPECT_EQ(marks, (PartitionMap{{0, 3}, {1, 11}}));
}

}  // namespace
