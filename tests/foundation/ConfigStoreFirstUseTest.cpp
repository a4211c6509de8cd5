// The settings store's first use from many threads at once: every thread sees the settings as
// loaded from the file, none an object that is still being loaded. The first use happens once
// per process, so each round runs in a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/ConfigStore.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace {

// In the child: 16 threads released together ask for the store; the number of threads that
// saw another address than the file's.
int RaceTheFirstUse(const testsupport::TempDir& dir) {
  dir.PointExecutableHere("OfflineUpdTool");
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (ConfigStore::Instance().addr != L"10.1.2.3") ++wrong;
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  return wrong.load();
}

TEST(ConfigStoreFirstUse, ThreadsRacingTheFirstUseAllSeeTheLoadedSettings) {
  testsupport::TempDir dir;
  std::string ini = "[ControlSetting]\nAddr=10.1.2.3\nPort=443\n";
  for (int i = 0; i < 2000; ++i) ini += "[Filler" + std::to_string(i) + "]\nKey=value\n";  // a slower load
  testsupport::WriteFile(dir / "data/inst/Config.ini", ini);
  for (int round = 0; round < 10; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RaceTheFirstUse(dir) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": a thread saw settings not yet loaded";
  }
}

}  // namespace
