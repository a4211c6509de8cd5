// The standalone emulated upgrade platform: it prints its port, answers a signed export request
// from its descriptions folder, refuses an unsigned one, and stops on SIGTERM sent to its id.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/PlatformSigner.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PlatformEmulatorProgram, ServesDescriptionsAndStopsOnSigterm) {
  testsupport::TempDir dir;
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca.has_value());
  std::filesystem::create_directories(dir / "desc");
  const std::string description = R"({"packet_data":{"download_info":[]}})";
  std::ofstream(dir / "desc/norwen_win_client.json") << description;
  int port = 0;
  const pid_t pid = testsupport::StartPeerProgram(
      {ORV_PLATFORM_EMULATOR, "--cert", ca->serverCert, "--key", ca->serverKey, "--app-id", "42", "--sign-key",
       "k", "--descriptions", (dir / "desc").string()},
      (dir / "platform.out").string(), &port);
  ASSERT_GT(pid, 0);
  EXPECT_GT(port, 0) << testsupport::ReadFile(dir / "platform.out");

  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(ca->caCert.c_str());
  client.enable_server_certificate_verification(true);
  const std::string body = R"({"channel_id":"norwen_win_client"})";
  const std::string value = signer::SignPlatformRequest({"42", "k"}, "0123456789", "1700000000");
  auto signed_ = client.Post("/PacketV2/ExportPacketData", {{"tessel_hmac", value}}, body, "application/json");
  auto unsigned_ = client.Post("/PacketV2/ExportPacketData", body, "application/json");

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(signed_);
  EXPECT_EQ(signed_->status, 200);
  EXPECT_EQ(signed_->body, description);
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 401);
}

}  // namespace
