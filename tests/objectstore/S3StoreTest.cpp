// The test object store answers s3cmd over verified TLS, keeps bytes exactly, lists open
// multipart uploads, and its processes end with the object.
#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/S3Store.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::S3Store;

// The pids the store's start script recorded (first field of each run/*.pid).
std::vector<pid_t> RecordedPids(const S3Store& store) {
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator(store.Folder() / "store" / "run")) {
    std::ifstream in(entry.path());
    pid_t pid = 0;
    if (in >> pid) pids.push_back(pid);
  }
  return pids;
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

TEST(S3StoreTest, StoresReadsBackListsUploadsAndStopsByPid) {
  std::vector<pid_t> pids;
  {
    S3Store store;
    ASSERT_TRUE(store.Ok()) << store.StartLog();
    EXPECT_EQ(store.Endpoint(), "https://127.0.0.1:" + std::to_string(store.Port()));
    pids = RecordedPids(store);
    EXPECT_EQ(pids.size(), 5u);

    testsupport::TempDir dir;
    const std::string bytes = testsupport::PatternBytes(100000, 7);
    testsupport::WriteFile(dir / "in.bin", bytes);
    ASSERT_TRUE(store.MakeBucket("smoke"));
    const std::string key = "a folder/ü+x.bin";
    ASSERT_TRUE(store.PutObject("smoke", key, dir / "in.bin"));
    ASSERT_TRUE(store.GetObject("smoke", key, dir / "out.bin"));
    EXPECT_EQ(testsupport::ReadFile(dir / "out.bin"), bytes);

    auto objects = store.ListObjects("smoke");
    ASSERT_TRUE(objects.has_value());
    ASSERT_EQ(objects->size(), 1u);
    EXPECT_EQ(objects->front().key, key);
    EXPECT_EQ(objects->front().size, 100000);

    auto uploads = store.ListMultipartUploads("smoke");
    ASSERT_TRUE(uploads.has_value());
    EXPECT_TRUE(uploads->empty());
    EXPECT_TRUE(store.DeleteObject("smoke", key));
    objects = store.ListObjects("smoke");
    ASSERT_TRUE(objects.has_value());
    EXPECT_TRUE(objects->empty());
    EXPECT_FALSE(store.GetObject("smoke", key, dir / "gone.bin"));
  }
  for (pid_t pid : pids) EXPECT_FALSE(Alive(pid)) << "pid " << pid;
}

}  // namespace
