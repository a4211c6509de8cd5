// Proxies: the proxy test and the configured proxy of requests, through real tinyproxy (HTTP,
// with and without BasicAuth) and microsocks (SOCKS5, with and without user and password).
#include <gtest/gtest.h>

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/HttpProxy.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/Subprocess.h"
#include "tests/support/SystemTrust.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"

using testpeer::Fault;
using testpeer::TestServer;
using testsupport::ProxyProcess;
using testsupport::TempDir;

namespace {

ProxySettings MakeProxy(ProxyType type, int port, const std::string& user = "",
                        const std::string& pwd = "", const std::string& domain = "") {
  ProxySettings p;
  p.Type = static_cast<int32_t>(type);
  p.Port = port;
  SetProxyText(p.Server, "127.0.0.1");
  SetProxyText(p.User, user);
  SetProxyText(p.Pwd, pwd);
  SetProxyText(p.Domain, domain);
  return p;
}

class ProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::UseTemporaryModuleFolder(); }
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.SetFile("/status.html", "<html>ok</html>");
    testsupport::SetSetting(L"ProxySetting", L"CheckUrl", server.Url("/status.html"));
  }
  void TearDown() override { ConfigStore::Instance().proxy = ProxySettings{}; }
  // Requests for the check page that reached the server through tinyproxy (it adds Via).
  size_t ChecksViaHttpProxy() {
    size_t n = 0;
    for (const auto& r : server.Requests("/status.html")) n += r.Header("Via").empty() ? 0 : 1;
    return n;
  }

  HttpClient& client = HttpClient::Instance();
  TestServer server;
  TempDir dir;
};

}  // namespace

TEST(ProxyText, AddressAndUserTable) {
  struct Case {
    ProxySettings proxy;
    std::string address, user;
  };
  const Case cases[] = {
      {MakeProxy(ProxyType::Http, 8080), "127.0.0.1:8080", ""},
      {MakeProxy(ProxyType::Http, -1), "127.0.0.1:-1", ""},
      {MakeProxy(ProxyType::Socks5, 1080, "u", "p", "d"), "127.0.0.1:1080", "d\\u"},
      {MakeProxy(ProxyType::Http, 3128, "u", "p"), "127.0.0.1:3128", "u"},
      {MakeProxy(ProxyType::Http, 3128, "", "p", "d"), "127.0.0.1:3128", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProxyAddress(c.proxy), c.address);
    EXPECT_EQ(ProxyUserName(c.proxy), c.user);
  }
}

TEST_F(ProxyTest, PassesThroughEachRealProxyAndFailsOnceItIsGone) {
  struct Case {
    ProxyType type;
    std::string user, pwd;
  };
  const Case cases[] = {{ProxyType::Http, "", ""},
                        {ProxyType::Http, "alice", "s3cret"},
                        {ProxyType::Socks5, "", ""},
                        {ProxyType::Socks5, "bob", "pa55"},
                        {static_cast<ProxyType>(5), "", ""}};  // an unknown type acts as HTTP
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ProxyProcess proxy;
    const bool socks = c.type == ProxyType::Socks5;
    ASSERT_TRUE(socks ? proxy.StartSocks5(c.user, c.pwd) : proxy.StartHttp(dir.Path(), c.user, c.pwd));
    const size_t viaBefore = ChecksViaHttpProxy();
    const ProxySettings settings = MakeProxy(c.type, proxy.Port(), c.user, c.pwd);
    EXPECT_TRUE(client.TestProxy(&settings));
    if (!socks) {
      EXPECT_EQ(ChecksViaHttpProxy(), viaBefore + 1) << "the request did not pass the proxy";
    }
    proxy.Stop();
    EXPECT_FALSE(client.TestProxy(&settings)) << "worked without the proxy";
  }
}

TEST_F(ProxyTest, FailsOnWrongCredentialsDeadPortAndNon200) {
  ProxyProcess http;
  ASSERT_TRUE(http.StartHttp(dir.Path(), "alice", "right"));
  ProxySettings wrong = MakeProxy(ProxyType::Http, http.Port(), "alice", "wrong");
  EXPECT_FALSE(client.TestProxy(&wrong)) << "a 407 from the proxy";
  ProxySettings none = MakeProxy(ProxyType::Http, http.Port());
  EXPECT_FALSE(client.TestProxy(&none));

  ProxyProcess socks;
  ASSERT_TRUE(socks.StartSocks5("bob", "right"));
  ProxySettings badSocks = MakeProxy(ProxyType::Socks5, socks.Port(), "bob", "wrong");
  EXPECT_FALSE(client.TestProxy(&badSocks));

  ProxySettings dead = MakeProxy(ProxyType::Http, testsupport::FreeLoopbackPort());
  EXPECT_FALSE(client.TestProxy(&dead));

  ProxyProcess open;
  ASSERT_TRUE(open.StartHttp(dir.Path()));
  ProxySettings good = MakeProxy(ProxyType::Http, open.Port());
  server.PushFault("/status.html", Fault::Status(404, "gone"));
  EXPECT_FALSE(client.TestProxy(&good)) << "a 404 check page";
  EXPECT_TRUE(client.TestProxy(&good));
}

TEST_F(ProxyTest, ConfiguredProxyCarriesDownloadsButNotDirectRequests) {
  ProxyProcess http;
  ASSERT_TRUE(http.StartHttp(dir.Path(), "carol", "pw"));
  ConfigStore::Instance().proxy = MakeProxy(ProxyType::Http, http.Port(), "carol", "pw");
  server.SetFile("/pkg.bin", testsupport::PatternBytes(70000));
  server.SetResponse("/center", 200, "ok");

  ASSERT_TRUE(client.DownloadFile(server.Url("/pkg.bin").c_str(), dir.Wide("pkg.bin").c_str(), nullptr, nullptr));
  int64_t size = 0;
  ASSERT_TRUE(client.GetRemoteFileSize(server.Url("/pkg.bin").c_str(), &size));
  EXPECT_EQ(size, 70000);
  for (const auto& r : server.Requests("/pkg.bin")) EXPECT_NE(r.Header("Via"), "") << r.method;

  std::string out;
  ASSERT_TRUE(client.Post(server.Url("/center").c_str(), &out, false, "{}"));
  EXPECT_EQ(server.Requests("/center").at(0).Header("Via"), "") << "useProxy false went through the proxy";
  ASSERT_TRUE(client.Post(server.Url("/center").c_str(), &out, true, "{}"));
  EXPECT_NE(server.Requests("/center").at(1).Header("Via"), "");
}

TEST_F(ProxyTest, HttpsThroughBothProxyKinds) {
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca);
  TestServer secure(TestServer::Tls{ca->serverCert, ca->serverKey});
  ASSERT_TRUE(secure.Start());
  secure.SetFile("/p.bin", "tunnelled");
  testsupport::TrustForInternetHosts({ca->caCert});
  ProxyProcess http, socks;
  ASSERT_TRUE(http.StartHttp(dir.Path()));
  ASSERT_TRUE(socks.StartSocks5("u", "p"));
  for (const ProxySettings& p :
       {MakeProxy(ProxyType::Http, http.Port()), MakeProxy(ProxyType::Socks5, socks.Port(), "u", "p")}) {
    ConfigStore::Instance().proxy = p;
    std::string out;
    EXPECT_TRUE(client.GetQuiet(secure.Url("/p.bin").c_str(), &out)) << out;
    EXPECT_EQ(out, "tunnelled");
  }
  http.Stop();
  socks.Stop();
  std::string out;
  EXPECT_FALSE(client.GetQuiet(secure.Url("/p.bin").c_str(), &out)) << "went direct";
  testsupport::TrustForInternetHosts({});
}

// The system proxy comes from the environment and is read once per run: the only test of this
// binary that uses it.
TEST_F(ProxyTest, SystemProxyFromEnvironment) {
  ProxyProcess http;
  ASSERT_TRUE(http.StartHttp(dir.Path()));
  const std::string address = "http://127.0.0.1:" + std::to_string(http.Port());
  ::setenv("http_proxy", address.c_str(), 1);
  ProxySettings system;
  system.Type = static_cast<int32_t>(ProxyType::System);
  EXPECT_TRUE(client.TestProxy(&system));
  EXPECT_EQ(ChecksViaHttpProxy(), 1u);
  ::unsetenv("http_proxy");
  EXPECT_TRUE(client.TestProxy(&system)) << "the text read at the first use is kept";
  EXPECT_EQ(ChecksViaHttpProxy(), 2u);
}
