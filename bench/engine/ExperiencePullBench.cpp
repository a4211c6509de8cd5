// Pulls experience data from the standalone emulated center (its own process, on 127.0.0.1) and
// reports throughput, this process's peak memory (ru_maxrss) and the bytes it wrote to storage
// (/proc/self/io write_bytes) against the bytes stored (goal: at most 3x), and the CPU time this
// process (the client alone, not the emulator) spent on the pull. Without arguments it runs the
// two standard cases, each in a fresh process so each peak is its own:
//   1 GiB of 1 MiB messages, and 200 MiB of 1 KiB messages. Goal: peak under 256 MiB in both.
//   bench_experience_pull [--count N --size BYTES]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/CLogic.h"
#include "engine/ExperienceFiles.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Subprocess.h"

namespace {

namespace fs = std::filesystem;

// A counter of /proc/self/io ("write_bytes", "wchar"); 0 when unreadable.
long long ProcIo(const char* name) {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == std::string(name) + ":") return value;
  }
  return 0;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Sink : ILogicCallBack {
  std::atomic<bool> done{false};
  void OnLogicEvent(int code, uintptr_t) override {
    if (code == LogicEvent::ExperienceSyncResult || code == LogicEvent::SyncFailed) done = true;
  }
};

int RunCase(long long count, long long size) {
  char pattern[] = "/tmp/orv_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  platform::SetModuleFileNameForTesting(platform::Utf8ToWide((dir / "OfflineUpdTool").string()));
  auto ca = testpeer::TestCa::Create(dir / "ca");
  if (!ca) return 1;
  const fs::path data = dir / "center.json";
  std::ofstream(data) << "{\"partitions\":[{\"partition\":0,\"generate\":{\"count\":" << count / 2 << ",\"size\":" << size
                      << "}},{\"partition\":1,\"generate\":{\"count\":" << count - count / 2 << ",\"size\":" << size << "}}]}";
  int port = 0;
  const pid_t pid = testsupport::StartPeerProgram(
      {ORV_CENTER_EMULATOR, "--cert", ca->serverCert, "--key", ca->serverKey, "--data", data.string()},
      (dir / "center.out").string(), &port);
  int rc = 1;
  if (port > 0) {
    Logger::SetMaxLevel(0);
    ConfigStore& store = ConfigStore::Instance();
    store.Load(platform::Utf8ToWide((dir / "data/inst/Config.ini").string()));
    store.SaveCenter(L"127.0.0.1", std::to_wstring(port), L"org1", L"asset1");
    store.WriteValue(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(ca->caCert));
    store.WriteValue(L"TheMaxDateSize", L"MaxSize", L"8192");
    Sink sink;
    {
      CLogic engine(&sink);
      DataItem item;
      item.name = item.key = L"ids_e_i_data";
      engine.items.push_back(item);
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      const long long writtenBefore = ProcIo("write_bytes");
      const long long wcharBefore = ProcIo("wchar");
      const auto start = std::chrono::steady_clock::now();
      engine.StartTask(TaskType::SyncExperienceData);
      while (!sink.done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      while (engine.busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::vector<std::wstring> files;
      ListFilesRecursive(GetUpdateFilePath(L"org1_asset1") + L"/experience_improved_data", files);
      const double mib = static_cast<double>(ExperienceFilesSize(files)) / 1048576.0;
      const double written = static_cast<double>(ProcIo("write_bytes") - writtenBefore) / 1048576.0;
      const double wchar = static_cast<double>(ProcIo("wchar") - wcharBefore) / 1048576.0;
      std::printf("  bytes written: %.1f MiB to storage (%.2fx the data stored), %.1f MiB through write calls\n",
                  written, mib > 0 ? written / mib : 0.0, wchar);
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("messages %lld x %lld bytes: stored %.1f MiB in %zu files, %.1f s, %.1f MiB/s, state %d, "
                  "peak RSS %.1f MiB, CPU %.1f s user + %.1f s system\n",
                  count, size, mib, files.size(), seconds, mib / seconds, static_cast<int>(engine.items.back().state),
                  static_cast<double>(usage.ru_maxrss) / 1024.0, Seconds(usage.ru_utime) - Seconds(before.ru_utime),
                  Seconds(usage.ru_stime) - Seconds(before.ru_stime));
      rc = engine.items.back().state == DataItemState::Done ? 0 : 1;
    }
  } else {
    std::fprintf(stderr, "emulated center did not start\n");
  }
  testsupport::StopProgram(pid);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--count") == 0 && std::strcmp(argv[3], "--size") == 0) {
    return RunCase(std::atoll(argv[2]), std::atoll(argv[4]));
  }
  const char* cases[][2] = {{"1024", "1048576"}, {"204800", "1024"}};
  int rc = 0;
  for (auto& c : cases) {
    pid_t pid = fork();
    if (pid == 0) {
      execl("/proc/self/exe", argv[0], "--count", c[0], "--size", c[1], static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
  }
  return rc;
}
