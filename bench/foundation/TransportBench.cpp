// Side-by-side timings on one 1 GiB file in the page cache (made in a temporary folder, removed
// afterwards): ComputeFileMd5 vs md5sum, ComputeFileHash vs sha1sum, HttpClient::DownloadFile
// from the loopback server vs curl (HTTP and HTTPS, paired runs, medians: the goal is at most
// curl's time), UnzipPackage vs unzip. Prints each ratio (ours / theirs); the goal elsewhere is at
// most 1.10. Optional arguments: the size in MiB (default 1024), then one part
// only ("digest", "download", "unzip" or "smallzip": a patch library of 8,000 JSON files of
// 1-16 KiB, deflated).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/FileDigest.h"
#include "foundation/HttpClient.h"
#include "foundation/ZipReader.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"

namespace fs = std::filesystem;
using testsupport::RunProgram;

namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three runs, each after `prepare` (untimed).
double Best(const std::function<void()>& work, const std::function<void()>& prepare = [] {}) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    prepare();
    best = std::min(best, Seconds(work));
  }
  return best;
}

void Report(const char* what, double ours, double theirs) {
  std::printf("%-34s ours %7.3f s  theirs %7.3f s  ratio %.3f %s\n", what, ours, theirs, ours / theirs,
              ours / theirs <= 1.10 ? "" : "(above 1.10)");
}

// Random bytes (incompressible), or text-like bytes from a 16-letter alphabet that deflate
// shrinks to about half.
void MakeFile(const fs::path& path, uint64_t bytes, bool compressible = false) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  uint64_t x = 88172645463325252ULL;
  for (uint64_t written = 0; written < bytes; written += block.size()) {
    for (size_t i = 0; i + 8 <= block.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(&block[i], &x, 8);
      if (compressible) {
        for (size_t k = i; k < i + 8; ++k) block[k] = static_cast<char>('a' + (block[k] & 0x0F));
      }
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), bytes - written)));
  }
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data(fs::file_size(path), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

// A patch library: `count` JSON files of 1-16 KiB in a few folders, zipped with deflate.
void MakeSmallFileArchive(const fs::path& folder, const fs::path& zip, int count) {
  uint64_t x = 2463534242ULL;
  for (int i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const size_t bytes = 1024 + static_cast<size_t>(x % (15 * 1024));
    const fs::path path = folder / ("lists" + std::to_string(i % 8)) / ("patch_list_" + std::to_string(i) + ".json");
    fs::create_directories(path.parent_path());
    std::string text = "{\"patch_list\":[";
    for (int k = 0; text.size() < bytes; ++k) {
      text += "{\"kbid\":\"KB" + std::to_string(x % 9000000 + static_cast<uint64_t>(k)) +
              "\",\"OrvType\":1,\"OrvLevel\":2,\"publish_date\":" + std::to_string(1600000000 + (x % 99999) * k) +
              ",\"digest_list\":[\"t1=" + std::to_string(x % 77777) + "|b3=" + std::to_string(x) + "\"]},";
    }
    text.resize(bytes - 2);
    text += "]}";
    std::ofstream(path, std::ios::binary) << text;
  }
  RunProgram({"sh", "-c", "cd '" + folder.string() + "' && zip -q -r -6 '" + zip.string() + "' ."});
}

void SmallFilesUnzip(const testsupport::TempDir& dir) {
  const fs::path zip = dir / "library.zip";
  MakeSmallFileArchive(dir / "library", zip, 8000);
  fs::remove_all(dir / "library");
  RunProgram({"cat", zip.string()});
  const fs::path outOurs = dir / "small-ours", outTheirs = dir / "small-theirs";
  const double ours = Best([&] { UnzipPackage(dir.Wide("library.zip").c_str(), dir.Wide("small-ours").c_str()); },
                           [&] { fs::remove_all(outOurs); });
  const double theirs = Best([&] { RunProgram({"unzip", "-q", "-o", zip.string(), "-d", outTheirs.string()}); },
                             [&] { fs::remove_all(outTheirs); });
  Report("UnzipPackage vs unzip (8000 small)", ours, theirs);
  if (RunProgram({"diff", "-r", "-q", outOurs.string(), outTheirs.string()}) != 0) std::printf("  unzipped files differ!\n");
  fs::remove_all(outOurs);
  fs::remove_all(outTheirs);
  fs::remove(zip);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// kPairs paired runs on one loopback server: ours, then curl, each into a fresh file; reports the
// median of each side and the medians' ratio (the goal: at most 1.00).
void PairedDownloads(const testsupport::TempDir& dir, const char* what, const std::string& bytes,
                     const std::string& md5, std::optional<testpeer::TestServer::Tls> tls,
                     const std::vector<std::string>& curlOptions) {
  constexpr int kPairs = 7;
  testpeer::TestServer server(tls);
  if (!server.Start()) {
    std::printf("%s: the server did not start\n", what);
    return;
  }
  server.SetFile("/data.bin", bytes);
  const std::string url = server.Url("/data.bin");
  const fs::path ours = dir / "dl-ours.bin", theirs = dir / "dl-curl.bin";
  const std::wstring wideOurs = dir.Wide("dl-ours.bin");
  std::vector<std::string> curl = {"curl", "-s", "-o", theirs.string()};
  curl.insert(curl.end(), curlOptions.begin(), curlOptions.end());
  curl.push_back(url);
  std::vector<double> ourTimes, theirTimes;
  for (int pair = 0; pair < kPairs; ++pair) {
    fs::remove(ours);
    ourTimes.push_back(Seconds([&] { HttpClient::Instance().DownloadFile(url.c_str(), wideOurs.c_str(), nullptr, nullptr); }));
    fs::remove(theirs);
    theirTimes.push_back(Seconds([&] { RunProgram(curl); }));
  }
  const double ourMedian = Median(ourTimes), theirMedian = Median(theirTimes);
  std::printf("%-34s median of %d pairs: ours %7.3f s  theirs %7.3f s  ratio %.3f %s\n", what, kPairs, ourMedian,
              theirMedian, ourMedian / theirMedian, ourMedian <= theirMedian ? "" : "(above 1.00)");
  std::printf("  ours:  ");
  for (double t : ourTimes) std::printf(" %.3f", t);
  std::printf("\n  curl:  ");
  for (double t : theirTimes) std::printf(" %.3f", t);
  std::printf("\n");
  if (ComputeFileMd5(wideOurs.c_str(), nullptr) != md5) std::printf("  downloaded file differs!\n");
  if (ComputeFileMd5(platform::Utf8ToWide(theirs.string()).c_str(), nullptr) != md5) std::printf("  curl's file differs!\n");
  fs::remove(ours);
  fs::remove(theirs);
  server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* part) { return only.empty() || only == part; };
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const testsupport::TempDir& dir = testsupport::UseTemporaryModuleFolder();
  if (only == "smallzip") {
    SmallFilesUnzip(dir);
    return 0;
  }
  const fs::path data = dir / "data.bin";
  const std::wstring wideData = dir.Wide("data.bin");
  std::printf("file: %llu MiB in %s\n", static_cast<unsigned long long>(mib), dir.Path().c_str());
  MakeFile(data, mib << 20);
  RunProgram({"cat", data.string()});  // into the page cache

  std::string md5 = ComputeFileMd5(wideData.c_str(), nullptr);
  if (wanted("digest")) {
    const double ourMd5 = Best([&] { ComputeFileMd5(wideData.c_str(), nullptr); });
    const double theirMd5 = Best([&] { RunProgram({"md5sum", data.string()}); });
    Report("ComputeFileMd5 vs md5sum", ourMd5, theirMd5);

    const double ourHash = Best([&] { ComputeFileHash(wideData.c_str(), nullptr); });
    const double theirSha1 = Best([&] { RunProgram({"sha1sum", data.string()}); });
    Report("ComputeFileHash vs sha1sum", ourHash, theirSha1);
  }

  if (wanted("download")) {
    const std::string bytes = Slurp(data);
    PairedDownloads(dir, "DownloadFile vs curl (HTTP)", bytes, md5, std::nullopt, {});
    auto ca = testpeer::TestCa::Create(dir / "ca");
    if (!ca) return 1;
    // Our client trusts the test CA the way a machine would (the system scope's SSL_CERT_FILE).
    ::setenv("SSL_CERT_FILE", ca->caCert.c_str(), 1);
    PairedDownloads(dir, "DownloadFile vs curl (HTTPS)", bytes, md5,
                    testpeer::TestServer::Tls{ca->serverCert, ca->serverKey}, {"--cacert", ca->caCert});
    ::unsetenv("SSL_CERT_FILE");
  }

  if (!wanted("unzip")) return 0;
  if (only.empty()) SmallFilesUnzip(dir);
  const fs::path zip = dir / "data.zip";
  RunProgram({"zip", "-q", "-1", "-j", zip.string(), data.string()});
  const fs::path outOurs = dir / "unzip-ours", outTheirs = dir / "unzip-theirs";
  const double ourUnzip = Best([&] { UnzipPackage(dir.Wide("data.zip").c_str(), dir.Wide("unzip-ours").c_str()); },
                               [&] { fs::remove_all(outOurs); });
  const double theirUnzip = Best([&] { RunProgram({"unzip", "-q", "-o", zip.string(), "-d", outTheirs.string()}); },
                                 [&] { fs::remove_all(outTheirs); });
  Report("UnzipPackage vs unzip (stored)", ourUnzip, theirUnzip);
  if (ComputeFileMd5(platform::Utf8ToWide((outOurs / "data.bin").string()).c_str(), nullptr) != md5) {
    std::printf("  unzipped file differs!\n");
  }
  fs::remove(zip);

  // The same with a deflated entry: inflate speed counts.
  const fs::path text = dir / "text.bin";
  MakeFile(text, mib << 20, true);
  fs::remove(data);
  RunProgram({"zip", "-q", "-6", "-j", zip.string(), text.string()});
  const double ourInflate = Best([&] { UnzipPackage(dir.Wide("data.zip").c_str(), dir.Wide("unzip-ours").c_str()); },
                                 [&] { fs::remove_all(outOurs); });
  const double theirInflate = Best([&] { RunProgram({"unzip", "-q", "-o", zip.string(), "-d", outTheirs.string()}); },
                                   [&] { fs::remove_all(outTheirs); });
  Report("UnzipPackage vs unzip (deflated)", ourInflate, theirInflate);
  if (ComputeFileMd5(platform::Utf8ToWide((outOurs / "text.bin").string()).c_str(), nullptr) !=
      ComputeFileMd5(platform::Utf8ToWide(text.string()).c_str(), nullptr)) {
    std::printf("  unzipped file differs!\n");
  }
  return 0;
}
