// Uploads 1 GiB into the test object store (Swift started with a few workers per server):
//   ours     CUpdater::UploadByPieces (five workers, 5 MiB parts)
//   client   s3cmd put of the same file, same store, same run
//   ceiling  three s3cmd puts of the same file at once (the store's aggregate rate)
// and prints each time and rate, ours/client, ours against the ceiling, and the peak memory the
// upload added to the process. Usage: bench_objectstore_upload [MiB] [workers per server]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "engine/CUpdater.h"
#include "engine/ObjectStoreKeys.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/S3Store.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The process's resident peak so far (kB).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

bool MakeFile(const std::filesystem::path& path, int64_t mib) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int64_t i = 0; i < mib && out; ++i) {
    const std::string chunk = testsupport::PatternBytes(1048576, static_cast<uint32_t>(i + 1));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  return static_cast<bool>(out);
}

void Report(const char* what, double seconds, double mib) {
  std::printf("%-28s %8.2f s %9.1f MiB/s\n", what, seconds, mib / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int workers = argc > 2 ? std::atoi(argv[2]) : 4;
  testsupport::TempDir dir;
  const std::filesystem::path file = dir / "payload.bin";
  if (!MakeFile(file, mib)) return std::fprintf(stderr, "cannot write %s\n", file.c_str()), 1;
  testsupport::S3Store store(workers);
  if (!store.Ok()) return std::fprintf(stderr, "store did not start:\n%s\n", store.StartLog().c_str()), 1;
  store.MakeBucket("bench");

  ConfigStore& config = ConfigStore::Instance();
  config.Load(platform::Utf8ToWide((dir / "Config.ini").string()));
  config.WriteValue(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(store.CaFile()));
  Logger::SetMaxLevel(0);
  objectstore_keys::KeyCache& keys = objectstore_keys::MultipartCache();
  keys.keys = {store.AccessKey(), store.SecretKey(), "", "bench", store.Endpoint()};
  keys.lastFetch = static_cast<int64_t>(std::time(nullptr));  // no center: the keys are given

  std::printf("%lld MiB, Swift with %d workers per server\n", static_cast<long long>(mib), workers);
  const long rssBefore = ResidentKb();
  CUpdater updater(static_cast<uint64_t>(mib) << 20, nullptr, nullptr);
  auto start = Clock::now();
  const bool ok = updater.UploadByPieces("ours.bin", file.string(), "");
  const double ours = Seconds(start);
  const long peak = PeakKb();
  if (!ok) return std::fprintf(stderr, "our upload failed\n"), 1;
  Report("ours (5 workers, 5 MiB)", ours, static_cast<double>(mib));
  store.DeleteObject("bench", "ours.bin");

  start = Clock::now();
  if (!store.PutObject("bench", "client.bin", file)) return std::fprintf(stderr, "s3cmd put failed\n"), 1;
  const double client = Seconds(start);
  Report("s3cmd", client, static_cast<double>(mib));
  store.DeleteObject("bench", "client.bin");

  start = Clock::now();
  std::future<bool> puts[3];
  for (int i = 0; i < 3; ++i) {
    puts[i] = std::async(std::launch::async, [&store, &file, i] {
      return store.PutObject("bench", "ceiling" + std::to_string(i) + ".bin", file);
    });
  }
  bool all = true;
  for (auto& p : puts) all = p.get() && all;
  const double ceiling = Seconds(start);
  if (!all) return std::fprintf(stderr, "a ceiling upload failed\n"), 1;
  Report("3 x s3cmd at once (aggregate)", ceiling / 3, static_cast<double>(mib));

  const double ceilingRate = 3.0 * static_cast<double>(mib) / ceiling;
  const double oursRate = static_cast<double>(mib) / ours;
  std::printf("ours/client time: %.2f (goal <= 1.0)\n", ours / client);
  std::printf("ours / ceiling rate: %.0f %% (goal >= 70 %%)\n", 100.0 * oursRate / ceilingRate);
  std::printf("upload peak memory: %.1f MiB above the %.1f MiB resident before (five part buffers: 25 MiB)\n",
              static_cast<double>(peak - rssBefore) / 1024.0, static_cast<double>(rssBefore) / 1024.0);
  return 0;
}
