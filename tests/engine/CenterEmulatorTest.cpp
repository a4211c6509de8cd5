// The standalone emulated center as end-to-end runs use it: started with a data file, prints its
// port, answers over TLS from that file, and stops on SIGTERM sent to its process id.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/peers/testserver/TestCa.h"

namespace {

// One data file drives every kind of reply this test checks: the organisation and asset lists, the
// platform version, one partition's messages and their mark, and a fault on the PlanFlag endpoint.
TEST(CenterEmulatorProgram, ServesItsDataFileAndStopsOnSigterm) {
  testsupport::TempDir dir;
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca.has_value());
  const auto data = dir.Path() / "center.json";
  // The message inside the partition is itself JSON text, hence the doubled escapes; the reply
  // further down returns it unchanged as the last cell of its row.
  std::ofstream(data) << ("{\"platform_version\":\"7.7\",\"orgs\":[{\"id\":\"o1\",\"assets\":[{\"oid\":\"o1\",\"id\":\"a1\"}]}],"
                      "\"partitions\":[{\"partition\":2,\"first_offset\":10,\"messages\":[\"{\\\"k\\\":1}\"]}],"
                      "\"faults\":[{\"endpoint\":\"PlanFlag\",\"status\":503,\"body\":\"busy\",\"times\":1}]}");
  int port = 0;
  // The port comes back through the last argument; when it stays 0 the assertion below prints the
  // program's own output file to show why.
  const pid_t pid = testsupport::StartPeerProgram(
      {ORV_CENTER_EMULATOR, "--cert", ca->serverCert, "--key", ca->serverKey, "--data", data.string()},
      (dir / "center.out").string(), &port);
  ASSERT_GT(pid, 0);
  ASSERT_GT(port, 0) << testsupport::ReadFile(dir / "center.out");

  // Server verification is on with the test CA, so the call only succeeds if the emulator serves
  // the certificate and key it was started with.
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(ca->caCert.c_str());
  client.enable_server_certificate_verification(true);
  auto orgs = client.Get("/org/v1/orgs:filter-filter");
  ASSERT_TRUE(orgs);
  EXPECT_EQ(orgs->body, "{\"orgs\":[\"o1\"]}");
  auto assets = client.Get("/asset/v1/org/o1/assets");
  ASSERT_TRUE(assets);
  EXPECT_EQ(assets->body, "{\"assets\":[{\"oid\":\"o1\",\"id\":\"a1\"}]}");
  auto version = client.Post("/PacketV3/GetTesselVersion", "", "application/json");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->body, "{\"version\":\"7.7\"}");
  // The query is JSON, URL-encoded; each reply row holds topic, partition, offset and message,
  // here "t", 2, 10 and the data file's message.
  auto rows = client.Get("/v1/datasources/kafka_db/name/data?query=" +
                         httplib::detail::encode_query_param("{\"topic\":\"t\",\"consumer_group\":\"g\",\"count\":5,\"consume_option\":0}"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->body, "{\"rows\":[[\"t\",2,10,\"{\\\"k\\\":1}\"]]}");
  auto mark = client.Post("/v1/datasources/kafka_db/mark", "{\"topic\":\"t\",\"consumer_group\":\"g\",\"partition\":2,\"offset\":10}",
                          "application/json");
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->status, 200);

  // The same path twice: the fault has "times":1, so the first request gets 503 "busy" and the
  // second falls back to a normal 200.
  auto flag = client.Get("/settings/v1/asset/o1/a1/system/common.norwen.ueip/meta");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->status, 503);
  EXPECT_EQ(flag->body, "busy");
  flag = client.Get("/settings/v1/asset/o1/a1/system/common.norwen.ueip/meta");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->status, 200);

  // A stop counts only as a normal exit with status 0; waitpid also reaps the child.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
