// All three steps from end to end: the real program (offscreen) synchronizes with the emulated
// management center, downloads packages from the emulated upgrade platform and package host and
// posts the experience data to the relay, then updates the center: the package files go into
// the real object store (Swift's S3 layer) and the center hears the packet syncs, the patch
// notice and the consumption marks. Screenshots of the Update step in the three languages.
#include <gtest/gtest.h>


#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Md5Hex.h"
#include "tests/support/S3Store.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"
#include "tests/ui/ProgramRunner.h"

namespace {

using testsupport::Md5Hex;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using uitest::ChildProcess;

constexpr const char* kAppId = "e2e-app";
constexpr const char* kSignKey = "e2e-sign-key";

fs::path ScreenshotDir() {
  const char* env = std::getenv("ORV_SCREENSHOT_DIR");
  fs::path dir = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
  fs::create_directories(dir);
  return dir;
}

// A stopped-by-pid peer program that printed its port.
struct Peer {
  pid_t pid = -1;
  int port = 0;
  ~Peer() { Stop(); }
  void Stop() {
    if (pid > 0) testsupport::StopProgram(pid);
    pid = -1;
  }
};

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ca_ = testpeer::TestCa::Create(dir_.Path() / "ca");
    ASSERT_TRUE(ca_.has_value());
    ASSERT_TRUE(store_.Ok()) << store_.StartLog();
    ASSERT_TRUE(store_.MakeBucket("updates"));
    // One CA file for every peer: the test CA and the object store's.
    WriteFile(dir_ / "trusted.pem", ReadFile(ca_->caCert) + ReadFile(store_.CaFile()));
  }

  // The package host's files, the patch library (its list names the package host) and the
  // platform's packet descriptions.
  void WritePackages();
  void WriteLibraryAndDescriptions();
  void WriteDescriptions();
  bool StartPeers();
  // Runs the program with a script to its end; false (with the reason) when the script failed.
  ::testing::AssertionResult RunProgram(const std::string& script, const std::string& name);
  // The program's copy with its settings pointing at the peers.
  void InstallProgram();
  // Sync, then Download (with the relay upload of the experience data) in one run.
  ::testing::AssertionResult SyncAndDownload();
  // Starts the Update step and kills the program (SIGKILL) once the store holds an open
  // multipart upload of `key`; false when that state was not reached.
  ::testing::AssertionResult KillDuringMultipartUpload(const std::string& key);
  // Every package file is in the store byte for byte, and no multipart upload is open.
  void ExpectStoreHoldsThePackages();
  std::string Setting(const std::string& section, const std::string& key);

  testsupport::TempDir dir_;
  std::optional<testpeer::TestCa> ca_;
  testsupport::S3Store store_;
  Peer center_, platform_, host_, library_, relay_;
  std::map<std::string, std::string> packages_;  // host path -> bytes
  fs::path exe_;
};

void UpdateEndToEnd::WritePackages() {
  packages_["pkg/client/small.bin"] = testsupport::PatternBytes(200000, 11);
  packages_["pkg/client/big.bin"] = testsupport::PatternBytes(31457281, 12);  // goes in 7 parts
  packages_["k/9.msu"] = testsupport::PatternBytes(70000, 13);
  for (const auto& [path, bytes] : packages_) WriteFile(dir_ / "host" / path, bytes);
}

void UpdateEndToEnd::WriteLibraryAndDescriptions() {
  const std::string& msu = packages_["k/9.msu"];
  const std::string list = "{\"patch_list\":[{\"kbid\":\"KB9\",\"name\":\"Patch nine\",\"digest_list\":[\"t1=" +
                           std::to_string(msu.size()) + "|b3=" + Md5Hex(msu) + "|https://127.0.0.1:" +
                           std::to_string(host_.port) + "/k/9.msu\"]}]}";
  ASSERT_TRUE(testsupport::BuildZip((dir_ / "lib.zip").string(), {testsupport::Entry("list1.json", list)}));
  packages_["patchlibsrv/LIB1.ZIP"] = ReadFile(dir_ / "lib.zip");
  WriteFile(dir_ / "library/patchlibsrv/LIB1.ZIP", packages_["patchlibsrv/LIB1.ZIP"]);
}

void UpdateEndToEnd::WriteDescriptions() {
  auto file = [&](const Peer& peer, const std::string& path, const std::string& id) {
    const std::string& bytes = packages_[path];
    return "{\"file_size\":\"" + std::to_string(bytes.size()) + "\",\"file_hash\":\"" + Md5Hex(bytes) +
           "\",\"material_url\":\"https://127.0.0.1:" + std::to_string(peer.port) + "/" + path + "\",\"file_id\":\"" +
           id + "\"}";
  };
  auto description = [](const std::string& target, const std::string& files) {
    return "{\"packet_data\":{\"full_packet_diff\":{\"target_version\":\"" + target + "\"},\"download_info\":[" + files +
           "]}}";
  };
  // The big file's object key comes from its file id, the others' from their URLs.
  WriteFile(dir_ / "descriptions/norwen_win_client.json",
            description("10.0.2.0", file(host_, "pkg/client/small.bin", "") + "," +
                                        file(host_, "pkg/client/big.bin", "store/client/big.bin")));
  WriteFile(dir_ / "descriptions/norwen_win_patch.json", description("3.1", file(library_, "patchlibsrv/LIB1.ZIP", "")));
}

bool UpdateEndToEnd::StartPeers() {
  const std::string cert = ca_->serverCert, key = ca_->serverKey;
  // A host serves what is in its folder when it starts, and the patch library names the host of
  // the patch files: the packages come from one host, the library (made once it runs) from another.
  WritePackages();
  host_.pid = testsupport::StartPeerProgram({ORV_HOST_PATH, "--root", (dir_ / "host").string(), "--cert", cert, "--key", key},
                                            (dir_ / "host.out").string(), &host_.port);
  if (host_.port <= 0) return false;
  WriteLibraryAndDescriptions();
  library_.pid = testsupport::StartPeerProgram({ORV_HOST_PATH, "--root", (dir_ / "library").string(), "--cert", cert,
                                                "--key", key},
                                               (dir_ / "library.out").string(), &library_.port);
  if (library_.port <= 0) return false;
  WriteDescriptions();
  platform_.pid = testsupport::StartPeerProgram({ORV_PLATFORM_PATH, "--cert", cert, "--key", key, "--app-id", kAppId,
                                                 "--sign-key", kSignKey, "--descriptions", (dir_ / "descriptions").string()},
                                                (dir_ / "platform.out").string(), &platform_.port);
  relay_.pid = testsupport::StartPeerProgram({ORV_RELAY_PATH, "--cert", cert, "--key", key, "--out", (dir_ / "relay.txt").string()},
                                             (dir_ / "relay.out").string(), &relay_.port);
  WriteFile(dir_ / "center.json",
            "{\"platform_version\":\"3.1.0\",\"plan_flag\":true,"
            "\"products\":[{\"id\":\"norwen_win_client\",\"base_version\":\"10.0.1.2\",\"channel_id\":\"norwen_win_client\"},"
            "{\"id\":\"norwen_win_patch\",\"base_version\":\"3.0\",\"channel_id\":\"norwen_win_patch\"}],"
            "\"orgs\":[{\"id\":\"org1\",\"assets\":[{\"oid\":\"org1\",\"id\":\"asset1\"}]}],"
            "\"partitions\":[{\"partition\":0,\"first_offset\":0,\"messages\":[\"{\\\"k\\\":1}\",\"{\\\"k\\\":2}\"]},"
            "{\"partition\":1,\"first_offset\":5,\"messages\":[\"{\\\"k\\\":3}\"]}],"
            "\"object_store\":{\"access_key_id\":\"" + store_.AccessKey() + "\",\"secret_access_key\":\"" +
                store_.SecretKey() + "\",\"session_token\":\"E2E-TOKEN-5d1\",\"bucket\":\"updates\",\"addr\":\"" +
                store_.Endpoint() + "\"}}");
  center_.pid = testsupport::StartPeerProgram({ORV_CENTER_PATH, "--cert", cert, "--key", key, "--data",
                                               (dir_ / "center.json").string(), "--requests", (dir_ / "center.txt").string()},
                                              (dir_ / "center.out").string(), &center_.port);
  return platform_.port > 0 && relay_.port > 0 && center_.port > 0;
}

::testing::AssertionResult UpdateEndToEnd::RunProgram(const std::string& script, const std::string& name) {
  WriteFile(dir_ / (name + ".script"), script);
  ChildProcess tool;
  const fs::path log = dir_ / (name + ".log");
  if (!tool.Start(exe_, {},
                  // The Internet-side peers' CA comes in as an administrator would add it to
                  // the machine's store; CenterCaFile vouches for the center and its store only.
                  {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=" + dir_.Path().string(), "SSL_CERT_FILE=" + ca_->caCert,
                   "ORV_UI_SCRIPT=" + (dir_ / (name + ".script")).string(), "ORV_UI_SCRIPT_LOG=" + log.string()},
                  dir_ / (name + ".out")))
    return ::testing::AssertionFailure() << "program not started";
  // A failed step leaves the program open: it is stopped at once rather than after the bound.
  std::optional<int> code;
  for (int waited = 0; waited < 300000 && !code; waited += 200) {
    const std::string steps = "\n" + ReadFile(log);
    if (steps.find("\nfail ") != std::string::npos) break;
    code = tool.Wait(200);
  }
  const bool done = uitest::WaitForLine(log, "done", 0);
  tool.Kill();
  if (!done || code != 0)
    return ::testing::AssertionFailure() << name << " exit " << (code ? *code : -999) << "\n"
                                         << ReadFile(log) << uitest::ReadProgramLog(exe_);
  return ::testing::AssertionSuccess();
}

std::string UpdateEndToEnd::Setting(const std::string& section, const std::string& key) {
  std::ifstream in(exe_.parent_path() / "data/inst/Config.ini");
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') inSection = line == "[" + section + "]";
    // A cleared key holds a single space.
    else if (inSection && line.rfind(key + "=", 0) == 0) return line == key + "= " ? "" : line.substr(key.size() + 1);
  }
  return "<missing>";
}

void UpdateEndToEnd::InstallProgram() {
  exe_ = uitest::CopyProgram(dir_ / "tool");
  WriteFile(exe_.parent_path() / "data/inst/Config.ini",
            "[ControlSetting]\nAddr=127.0.0.1\nPort=" + std::to_string(center_.port) +
                "\nOid=org1\nId=asset1\nCenterCaFile=" + (dir_ / "trusted.pem").string() +
                "\nUploadCloudAddr=127.0.0.1\nUploadCloudPort=" + std::to_string(relay_.port) +
                "\n[Test]\nCheckAddr=127.0.0.1:" + std::to_string(platform_.port) + "\n[UpgradePlatform]\nAppId=" +
                kAppId + "\nSignKey=" + kSignKey + "\n[TheMaxDateSize]\nMaxSize=1024\n[Language]\nValue=2052\n[log]\nlevel=3\n");
}

::testing::AssertionResult UpdateEndToEnd::SyncAndDownload() {
  // As a user does it: the finished Sync dialog closes, the main window comes back and its
  // Download opens anew.
  const fs::path shots = ScreenshotDir();
  return RunProgram(
      "wait main 20000\n"
      "click main GetButton\n"
      "wait work 20000\n"
      "text work StatusLable ids_synchro_ei_data 60000\n"
      "text work ReTryButton ids_go_on_synchronization 1000\n"
      "click work ReTryButton\n"
      "box ids_synchronization_success 60000\n"
      "click box OKButton\n"
      "text work StatusButton ids_finished 10000\n"
      "click work StatusButton\n"
      "gone work 5000\n"
      "screenshot main " + (shots / "e2e_update_main_after_sync.png").string() + "\n"
      "click main DownButton\n"
      "wait work 20000\n"
      "text work StatusButton ids_download_upload 120000\n"
      "click work StatusButton\n"
      "box ids_download_upload_ok 180000\n"
      "click box OKButton\n"
      "text work StatusButton ids_finished 10000\n"
      "click work StatusButton\n"
      "gone work 5000\n"
      "quit\n",
      "sync_download");
}

::testing::AssertionResult UpdateEndToEnd::KillDuringMultipartUpload(const std::string& key) {
  const std::string name = "killed";
  WriteFile(dir_ / (name + ".script"),
            "wait main 20000\nclick main UpdateButtton\nwait work 20000\ntext work StatusButton ids_update 60000\n"
            "click work StatusButton\nbox ids_update_completed 180000\n");
  ChildProcess tool;
  if (!tool.Start(exe_, {},
                  {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=" + dir_.Path().string(), "SSL_CERT_FILE=" + ca_->caCert,
                   "ORV_UI_SCRIPT=" + (dir_ / (name + ".script")).string(),
                   "ORV_UI_SCRIPT_LOG=" + (dir_ / (name + ".log")).string()},
                  dir_ / (name + ".out")))
    return ::testing::AssertionFailure() << "program not started";
  // Up to the multipart attempt, then in short slices (the program stopped between them) until
  // the store shows the open upload: the kill falls between its create and its completion.
  bool started = false;
  for (int waited = 0; waited < 120000 && !started && tool.Running(); waited += 20) {
    started = uitest::ReadProgramLog(exe_).find("by pieces") != std::string::npos;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!started) return ::testing::AssertionFailure() << "no multipart attempt\n" << uitest::ReadProgramLog(exe_);
  ::kill(tool.Pid(), SIGSTOP);
  bool open = false;
  for (int slice = 0; slice < 400 && !open; ++slice) {
    const auto uploads = store_.ListMultipartUploads("updates");
    for (const auto& upload : uploads ? *uploads : std::vector<testsupport::S3Store::OpenUpload>{})
      open = open || upload.key == key;
    if (open) break;
    ::kill(tool.Pid(), SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(tool.Pid(), SIGSTOP);
  }
  tool.Kill();  // SIGKILL, also of a stopped process
  if (!open) return ::testing::AssertionFailure() << "the upload of " << key << " was never seen open";
  return ::testing::AssertionSuccess();
}

void UpdateEndToEnd::ExpectStoreHoldsThePackages() {
  const std::map<std::string, std::string> expected = {{"pkg/client/small.bin", "pkg/client/small.bin"},
                                                       {"store/client/big.bin", "pkg/client/big.bin"},
                                                       {"patchlibsrv/LIB1.ZIP", "patchlibsrv/LIB1.ZIP"},
                                                       {"k/9.msu", "k/9.msu"}};
  const auto objects = store_.ListObjects("updates");
  ASSERT_TRUE(objects.has_value());
  EXPECT_EQ(objects->size(), expected.size());
  for (const auto& [key, source] : expected) {
    ASSERT_TRUE(store_.GetObject("updates", key, dir_ / "readback.bin")) << key;
    EXPECT_TRUE(ReadFile(dir_ / "readback.bin") == packages_[source]) << key;
  }
  const auto open = store_.ListMultipartUploads("updates");
  ASSERT_TRUE(open.has_value());
  EXPECT_TRUE(open->empty());
}

TEST_F(UpdateEndToEnd, SyncDownloadThenUpdateIntoTheObjectStore) {
  ASSERT_TRUE(StartPeers()) << ReadFile(dir_ / "host.out") << ReadFile(dir_ / "platform.out") << ReadFile(dir_ / "center.out");
  InstallProgram();
  const fs::path shots = ScreenshotDir();
  ASSERT_TRUE(SyncAndDownload());
  const fs::path experience = exe_.parent_path() / "data/inst/update/org1_asset1/experience_improved_data";
  const std::string uploadSection = "partition_offset_Upload_org1_asset1";
  ASSERT_FALSE(fs::is_empty(experience)) << "the data stays until the center has the marks";
  EXPECT_EQ(Setting(uploadSection, "partition"), "0,1,");

  // Update in its own run, with screenshots of the finished step in the three languages.
  std::string script =
      "wait main 20000\n"
      "click main UpdateButtton\n"
      "wait work 20000\n"
      "text work StatusButton ids_update 60000\n"
      "click work StatusButton\n"
      "box ids_update_completed 180000\n"
      "text box DetailEdit ids_Update_success 1000\n";
  const std::pair<int, const char*> languages[] = {{0, "zh_CN"}, {1, "zh_TW"}, {2, "en"}};
  for (const auto& [index, name] : languages) {
    script += "language " + std::to_string(index) + "\nsleep 300\n";
    script += "screenshot work " + (shots / ("e2e_update_work_" + std::string(name) + ".png")).string() + "\n";
    script += "screenshot box " + (shots / ("e2e_update_box_" + std::string(name) + ".png")).string() + "\n";
  }
  script += "click box OKButton\ntext work StatusButton ids_finished 10000\nclick work StatusButton\ngone work 5000\nquit\n";
  ASSERT_TRUE(RunProgram(script, "update"));
  center_.Stop();  // writes the requests it received

  // The store holds every package file, byte for byte as downloaded.
  ExpectStoreHoldsThePackages();

  // The center heard a packet sync per product, the patch notice and the marks (the last offset
  // delivered per partition).
  const std::string requests = ReadFile(dir_ / "center.txt");
  EXPECT_NE(requests.find("POST /PacketV3/SyncByDiff\t{\"packet_data\":{\"full_packet_diff\":{\"target_version\":\"10.0.2.0\"}"),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("POST /PacketV3/SyncByDiff\t{\"packet_data\":{\"full_packet_diff\":{\"target_version\":\"3.1\"}"),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("POST /PatchV1/IsolationToolNotifyPatch\t{\"asset_id\":{\"oid\":\"org1\",\"id\":\"asset1\"},"
                          "\"kb_ids\":[\"KB9\"]}"),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("\"partition\":0,\"offset\":1}"), std::string::npos) << requests;
  EXPECT_NE(requests.find("\"partition\":1,\"offset\":5}"), std::string::npos) << requests;

  // Everything delivered: the experience files are gone and both mark sections are cleared.
  EXPECT_TRUE(!fs::exists(experience) || fs::is_empty(experience));
  for (const char* section : {"partition_offset_Upload_org1_asset1", "partition_offset_Download_org1_asset1"}) {
    EXPECT_EQ(Setting(section, "partition"), "") << section;
    EXPECT_EQ(Setting(section, "offset"), "") << section;
  }
  // No key, secret or token in the program's log.
  const std::string log = uitest::ReadProgramLog(exe_);
  for (const std::string& secret : {store_.AccessKey(), store_.SecretKey(), std::string("E2E-TOKEN-5d1")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// A run killed (SIGKILL) in the middle of a multipart upload leaves the upload open with its
// parts; the next Update ends it before it opens its own, and the store is left clean.
TEST_F(UpdateEndToEnd, AnUpdateKilledMidUploadLeavesNoOpenUploadAfterTheNextRun) {
  ASSERT_TRUE(StartPeers()) << ReadFile(dir_ / "host.out") << ReadFile(dir_ / "platform.out") << ReadFile(dir_ / "center.out");
  InstallProgram();
  ASSERT_TRUE(SyncAndDownload());
  ASSERT_TRUE(KillDuringMultipartUpload("store/client/big.bin"));
  ASSERT_TRUE(RunProgram("wait main 20000\nclick main UpdateButtton\nwait work 20000\ntext work StatusButton ids_update 60000\n"
                         "click work StatusButton\nbox ids_update_completed 180000\n"
                         "text box DetailEdit ids_Update_success 1000\nclick box OKButton\n"
                         "text work StatusButton ids_finished 10000\nclick work StatusButton\ngone work 5000\nquit\n",
                         "update"));
  ExpectStoreHoldsThePackages();
  const std::string log = uitest::ReadProgramLog(exe_);
  EXPECT_NE(log.find("is still open: aborting it"), std::string::npos);
  for (const std::string& secret : {store_.AccessKey(), store_.SecretKey(), std::string("E2E-TOKEN-5d1")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
