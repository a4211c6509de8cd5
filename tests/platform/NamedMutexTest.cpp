// Single-instance lock over flock: ownership, hand-over, time-out and abandonment.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/NamedMutex.h"
#include "tests/support/TempDir.h"

using platform::NamedMutex;
namespace fs = std::filesystem;

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()); }
  testsupport::TempDir tmp_;
  const std::string dir = tmp_.Path().string();
};

TEST_F(NamedMutexTest, SecondCreateSeesOwnerAndTakesOverAfterRelease) {
  NamedMutex first, second;
  ASSERT_EQ(first.Create("SingleInstanceMutex", dir), NamedMutex::CreateResult::Created);
  EXPECT_EQ(first.Path(), dir + "/SingleInstanceMutex.lock");
  EXPECT_EQ(fs::status(first.Path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(second.Create("SingleInstanceMutex", dir), NamedMutex::CreateResult::AlreadyExists);
  EXPECT_FALSE(second.Owns());
  EXPECT_EQ(second.Wait(60), NamedMutex::WaitResult::Timeout);

  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.Release();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Wait(10000), NamedMutex::WaitResult::Acquired);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  releaser.join();
  EXPECT_TRUE(second.Owns());
}

TEST_F(NamedMutexTest, OwnerThatEndsWithoutReleaseLeavesItAbandoned) {
  NamedMutex waiter;
  {
    NamedMutex owner;
    ASSERT_EQ(owner.Create("M", dir), NamedMutex::CreateResult::Created);
    ASSERT_EQ(waiter.Create("M", dir), NamedMutex::CreateResult::AlreadyExists);
  }  // closed while owning
  EXPECT_EQ(waiter.Wait(1000), NamedMutex::WaitResult::Abandoned);
}

TEST_F(NamedMutexTest, ProcessThatDiesHoldingItLeavesItAbandoned) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedMutex m;
    char ok = m.Create("M", dir) == NamedMutex::CreateResult::Created ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    usleep(200 * 1000);
    _exit(0);  // ends while owning
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  NamedMutex waiter;
  EXPECT_EQ(waiter.Create("M", dir), NamedMutex::CreateResult::AlreadyExists);
  EXPECT_EQ(waiter.Wait(10000), NamedMutex::WaitResult::Abandoned);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(NamedMutexTest, CleanReleaseThenNewCreateOwnsAgain) {
  NamedMutex a;
  ASSERT_EQ(a.Create("M", dir), NamedMutex::CreateResult::Created);
  a.Release();
  a.Close();
  NamedMutex b;
  EXPECT_EQ(b.Create("M", dir), NamedMutex::CreateResult::Created);
}

TEST_F(NamedMutexTest, RefusesBadNamesSymlinksAndMissingFolders) {
  NamedMutex m;
  EXPECT_EQ(m.Create("a/b", dir), NamedMutex::CreateResult::Failed);
  EXPECT_EQ(m.Create("..", dir), NamedMutex::CreateResult::Failed);
  EXPECT_EQ(m.Create("M", dir + "/missing"), NamedMutex::CreateResult::Failed);
  EXPECT_FALSE(m.LastError().empty());
  fs::create_symlink(dir + "/target", dir + "/L.lock");
  EXPECT_EQ(m.Create("L", dir), NamedMutex::CreateResult::Failed);
  EXPECT_FALSE(fs::exists(dir + "/target"));
}

TEST_F(NamedMutexTest, DefaultFolderPrefersRuntimeDir) {
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(NamedMutex::DefaultFolder(), dir);
  setenv("XDG_RUNTIME_DIR", (dir + "/missing").c_str(), 1);
  setenv("TMPDIR", dir.c_str(), 1);
  EXPECT_EQ(NamedMutex::DefaultFolder(), dir);
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("TMPDIR");
  EXPECT_EQ(NamedMutex::DefaultFolder(), "/tmp");
}
