// DownloadAndVerify against the loopback server: present files, batch progress, writes in large
// blocks, digest mismatch, failed downloads and cancel (during a transfer and during the check of
// a present file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/DownloadAndVerify.h"
#include "foundation/FileDigest.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCallbacks.h"
#include "tests/support/TestSettings.h"

using testpeer::Fault;
using testpeer::TestServer;
using testsupport::CancelFlag;
using testsupport::PatternBytes;
using testsupport::ProgressLog;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The calling thread's write system calls so far (/proc/thread-self/io "syscw"), -1 if unknown.
long long ThreadWriteCalls() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::UseTemporaryModuleFolder(); }
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // Serves content at path and returns a record for it with its MD5.
  DownloadRecord Serve(const std::string& path, const std::string& content) {
    server.SetFile(path, content);
    testsupport::WriteFile(dir / "ref", content);
    DownloadRecord r;
    r.url = server.Url(path);
    r.localPath = dir.Wide("data" + path);
    r.fileSize = content.size();
    r.md5 = ComputeFileMd5(dir.Wide("ref").c_str(), nullptr);
    return r;
  }

  TestServer server;
  TempDir dir;
  ProgressLog progress;
};

}  // namespace

TEST_F(DownloadTest, BatchWithPresentFileThenDownload) {
  const std::string first = PatternBytes(4000, 1), second = PatternBytes(1000, 2);
  DownloadRecord a = Serve("/a.bin", first), b = Serve("/b.bin", second);
  testsupport::WriteFile(dir / "data/a.bin", first);
  DownloadProgressContext context{7000, 2000, nullptr, &progress};

  ASSERT_TRUE(DownloadAndVerify(context, a));
  EXPECT_TRUE(server.Requests("/a.bin").empty()) << "a present, valid file is not fetched";
  EXPECT_EQ(context.done, 6000u);
  ASSERT_EQ(progress.Calls().size(), 1u);
  EXPECT_EQ(progress.Calls()[0], (std::pair<int64_t, int64_t>(7000, 6000)));

  ASSERT_TRUE(DownloadAndVerify(context, b));
  EXPECT_EQ(ReadFile(dir / "data/b.bin"), second);
  EXPECT_EQ(context.done, 7000u);
  for (const auto& [total, done] : progress.Calls()) {
    EXPECT_EQ(total, 7000);
    EXPECT_LE(done, 7000);
  }
  EXPECT_EQ(progress.Calls().back().second, 7000);
}

TEST_F(DownloadTest, WithoutBatchTotalReportsTransferTotals) {
  DownloadRecord r = Serve("/c.bin", PatternBytes(300000, 3));
  DownloadProgressContext context{0, 0, nullptr, &progress};
  ASSERT_TRUE(DownloadAndVerify(context, r));
  ASSERT_FALSE(progress.Calls().empty());
  EXPECT_EQ(progress.Calls().back(), (std::pair<int64_t, int64_t>(300000, 300000)));
}

// The download is written in large blocks, also while progress is reported (the reports ask for
// the bytes written so far, which must not flush the file's buffer): 32 MiB in a few dozen write
// calls, where a small buffer made thousands; and the reported sizes grow to the file's size.
TEST_F(DownloadTest, TheFileIsWrittenInLargeBlocks) {
  const std::string content = PatternBytes(32 << 20, 7);
  DownloadRecord r = Serve("/large.bin", content);
  DownloadProgressContext context{0, 0, nullptr, &progress};
  const long long before = ThreadWriteCalls();
  ASSERT_GE(before, 0) << "no per-thread I/O counters";
  ASSERT_TRUE(DownloadAndVerify(context, r));
  const long long writes = ThreadWriteCalls() - before;
  EXPECT_LT(writes, 256) << "writes of " << content.size() / static_cast<size_t>(std::max(writes, 1LL)) << " bytes on average";
  const auto calls = progress.Calls();
  ASSERT_FALSE(calls.empty());
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].second, calls[i - 1].second);
  EXPECT_EQ(calls.back().second, static_cast<int64_t>(content.size()));
}

TEST_F(DownloadTest, InvalidPresentFileIsReplacedAndMismatchKept) {
  const std::string content = PatternBytes(5000, 4);
  DownloadRecord r = Serve("/d.bin", content);
  testsupport::WriteFile(dir / "data/d.bin", "corrupted earlier download");
  DownloadProgressContext context;
  ASSERT_TRUE(DownloadAndVerify(context, r));
  EXPECT_EQ(ReadFile(dir / "data/d.bin"), content);

  // The server now sends different bytes: the check fails and the file stays for inspection.
  server.PushFault("/d.bin", Fault::WrongBytes());
  std::filesystem::remove(dir / "data/d.bin");
  EXPECT_FALSE(DownloadAndVerify(context, r));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/d.bin"));

  // A file-hash record catches the same.
  DownloadRecord byHash = r;
  byHash.md5.clear();
  byHash.fileHash = ComputeFileHash(dir.Wide("ref").c_str(), nullptr);
  server.PushFault("/d.bin", Fault::WrongBytes());
  EXPECT_FALSE(DownloadAndVerify(context, byHash));
  EXPECT_TRUE(DownloadAndVerify(context, byHash));
}

TEST_F(DownloadTest, FailedDownloadLeavesNoFile) {
  DownloadRecord r = Serve("/e.bin", "x");
  r.url = server.Url("/missing.bin");
  DownloadProgressContext context;
  EXPECT_FALSE(DownloadAndVerify(context, r));
  EXPECT_FALSE(std::filesystem::exists(dir / "data/e.bin"));
  EXPECT_EQ(context.done, 0u);
}

TEST_F(DownloadTest, CancelDuringTransferAbortsAndLeavesNoFile) {
  DownloadRecord r = Serve("/big.bin", PatternBytes(2 << 20, 5));
  server.PushFault("/big.bin", Fault::Stall(100000, 3000));
  CancelFlag cancel(3);  // the fourth question answers yes, mid-transfer
  DownloadProgressContext context{0, 0, &cancel, &progress};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DownloadAndVerify(context, r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(std::filesystem::exists(dir / "data/big.bin"));
  EXPECT_LE(server.Requests("/big.bin").size(), 1u) << "attempts after the cancel ran";
}

TEST_F(DownloadTest, CancelDuringCheckOfPresentFileKeepsIt) {
  const std::string content = PatternBytes(3 << 20, 6);
  DownloadRecord r = Serve("/f.bin", content);
  testsupport::WriteFile(dir / "data/f.bin", content);
  CancelFlag cancel(0);
  DownloadProgressContext context{0, 0, &cancel, nullptr};
  EXPECT_FALSE(DownloadAndVerify(context, r));
  EXPECT_EQ(ReadFile(dir / "data/f.bin"), content);
  EXPECT_TRUE(server.Requests().empty());
}
