// The object store's keys from the emulated center: what GetKey copies, when it fails (also for
// values with control characters and roots that are no object), that the log names members and
// lengths but never a key's value; the two caches' refresh rules; the store endpoint from the
// settings and its https-only client; and the object key derived from a record.
#include <gtest/gtest.h>

#include "engine/CUpdater.h"
#include "engine/ObjectStoreKeys.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/engine/CenterFixture.h"

namespace {

using peers::CenterEndpoint;

class ObjectStoreKeysTest : public CenterFixture {
 protected:
  void SetUp() override {
    CenterFixture::SetUp();
    CUpdater::ResetProcessStateForTesting();
    Logger::ResetForTesting();  // this test's own log file, every level
    Logger::SetMaxLevel(3);
    keys_.accessKeyId = "AKIDSECRETACCESS01";
    keys_.secretAccessKey = "wJalrSECRETKEYVALUE/K7MDENG";
    keys_.sessionToken = "FQoGSECRETTOKENVALUE==";
    keys_.bucket = "packages";
    keys_.addr = "https://127.0.0.1:9443";
    State().SetStoreKeys(keys_);
  }
  static std::string Log() {
    return platform::WideToUtf8(platform::Utf16LeToWide(testsupport::ReadFile(platform::WideToUtf8(Logger::Path()))));
  }
  void ExpectNoSecretInLog() {
    const std::string log = Log();
    for (const std::string& secret : {keys_.accessKeyId, keys_.secretAccessKey, keys_.sessionToken, std::string("SECRET")})
      EXPECT_EQ(log.find(secret), std::string::npos) << "secret in the log:\n" << log;
  }
  peers::CenterStoreKeys keys_;
};

TEST_F(ObjectStoreKeysTest, CopiesAllFiveMembersAndLogsOnlyLengths) {
  SetSetting(L"TesselInterfaceVer", L"InterfaceVer", L"V2");
  S3Credentials out;
  ASSERT_TRUE(GetKey(out));
  EXPECT_EQ(out.access_key_id, keys_.accessKeyId);
  EXPECT_EQ(out.secret_access_key, keys_.secretAccessKey);
  EXPECT_EQ(out.session_token, keys_.sessionToken);
  EXPECT_EQ(out.bucket, "packages");
  EXPECT_EQ(out.addr, "https://127.0.0.1:9443");
  const auto requests = State().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/FileV2/GetKey");
  EXPECT_EQ(requests[0].body, "{}");
  const std::string log = Log();
  EXPECT_NE(log.find("get s3 key , return [access_key_id: 18 chars, secret_access_key: 27 chars, session_token: 22 "
                     "chars, bucket: packages, addr: https://127.0.0.1:9443]"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("session_token : [22 chars]"), std::string::npos);
  ExpectNoSecretInLog();
}

TEST_F(ObjectStoreKeysTest, BadRepliesFailWithoutLoggingTheirKeys) {
  const std::string full = peers::ObjectStoreKeyJson(keys_);
  const std::string noAddr = full.substr(0, full.find(",\"addr\"")) + "}";
  const std::string tokenNumber =
      "{\"access_key_id\":\"AKIDSECRETACCESS01\",\"secret_access_key\":\"wJalrSECRETKEYVALUE/K7MDENG\",\"session_token\":5}";
  struct Case {
    peers::CenterFault fault;
    size_t requests;
    const char* line;
  } cases[] = {
      {{200, noAddr, 1}, 1, "addr: missing"},
      {{200, tokenNumber, 1}, 1, "session_token: not a string"},
      {{200, full.substr(0, full.size() - 8), 1}, 1, "parse error"},  // cut inside the addr value
      {{200, "[1,2]", 1}, 1, "JSON without an object root"},
      {{500, "{\"code\":500}", -1}, 4, "access_key_id: missing"},  // the last body counts, whatever its status
      {{200, full, -1, true}, 4, "0 bytes, not JSON"},                 // every transfer cut
  };
  for (const Case& c : cases) {
    State().SetFault(CenterEndpoint::ObjectStoreKey, c.fault);
    const size_t before = State().CountRequests(CenterEndpoint::ObjectStoreKey);
    S3Credentials out;
    EXPECT_FALSE(GetKey(out)) << c.line;
    EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey) - before, c.requests) << c.line;
    EXPECT_NE(Log().find(c.line), std::string::npos) << c.line;
    State().ClearFault(CenterEndpoint::ObjectStoreKey);
  }
  ExpectNoSecretInLog();
}

TEST_F(ObjectStoreKeysTest, ValuesWithControlCharactersAndNonObjectRootsAreRefused) {
  auto with = [this](std::string peers::CenterStoreKeys::*field, const std::string& value) {
    peers::CenterStoreKeys keys = keys_;
    keys.*field = value;
    return peers::ObjectStoreKeyJson(keys);
  };
  const std::string forged = "\r\n2026-12-12 10:00:00 [1-1] [Error] FORGED-LINE";
  struct Case {
    const char* name;
    std::string body;
    const char* line;
  } cases[] = {
      {"CR LF in access_key_id", with(&peers::CenterStoreKeys::accessKeyId, "AKID\r\nX-Injected: yes"),
       "access_key_id: holds a control character"},
      {"CR LF in session_token", with(&peers::CenterStoreKeys::sessionToken, "tok\r\nX-Injected: yes"),
       "session_token: holds a control character"},
      {"tab in secret_access_key", with(&peers::CenterStoreKeys::secretAccessKey, "sec\tret"),
       "secret_access_key: holds a control character"},
      {"CR LF in bucket", with(&peers::CenterStoreKeys::bucket, "packages" + forged), "bucket: holds a control character"},
      {"LF in addr", with(&peers::CenterStoreKeys::addr, "https://127.0.0.1:9443" + forged), "addr: holds a control character"},
      {"DEL in addr", with(&peers::CenterStoreKeys::addr, "https://127.0.0.1:9443\x7f"), "addr: holds a control character"},
      {"NUL in bucket", with(&peers::CenterStoreKeys::bucket, std::string("pack\0ages", 9)), "bucket: holds a control character"},
      {"a number", "5", "JSON without an object root"},
      {"a string", "\"keys\"", "JSON without an object root"},
      {"null", "null", "JSON without an object root"},
      {"an array of the object", "[" + peers::ObjectStoreKeyJson(keys_) + "]", "JSON without an object root"},
  };
  for (const Case& c : cases) {
    State().SetFault(CenterEndpoint::ObjectStoreKey, {200, c.body, -1});
    S3Credentials out;
    EXPECT_FALSE(GetKey(out)) << c.name;
    EXPECT_NE(Log().find(c.line), std::string::npos) << c.name;
    State().ClearFault(CenterEndpoint::ObjectStoreKey);
  }
  const std::string log = Log();
  EXPECT_EQ(log.find("FORGED-LINE"), std::string::npos) << log;
  EXPECT_EQ(log.find("X-Injected"), std::string::npos) << log;
  ExpectNoSecretInLog();
}

TEST_F(ObjectStoreKeysTest, TheStoreIsReachedOverHttpsOnly) {
  struct Case {
    const char* addr;
    bool usable;
    const char* line;  // the Error line of a refused address
  } cases[] = {
      {"https://store.center:7480", true, ""},
      {"HTTPS://store.center:7480/", true, ""},
      {"store.center:7480", true, ""},  // no scheme: https
      {"http://store.center:7480", false, "host [store.center:7480] uses scheme [http]: refused, only https is used"},
      {"HTTP://store.center", false, "host [store.center] uses scheme [http]: refused"},
      {"ftp://store.center:21", false, "host [store.center:21] uses scheme [ftp]: refused"},
      {"https://store.center/bucket", false, "the object store address [https://store.center/bucket] is not usable"},
  };
  for (const Case& c : cases) {
    S3Credentials keys;
    keys.access_key_id = keys_.accessKeyId;
    keys.session_token = keys_.sessionToken;
    keys.addr = c.addr;
    EXPECT_EQ(objectstore_keys::MakeClient(keys, "").has_value(), c.usable) << c.addr;
    if (!c.usable) {
      EXPECT_NE(Log().find(c.line), std::string::npos) << c.addr << "\n" << Log();
    }
  }
  // The settings' address is always https, whatever the center hands out.
  SetSetting(L"ControlSetting", L"S3Addr", L"10.0.0.5");
  SetSetting(L"ControlSetting", L"S3Port", L"9000");
  S3Credentials keys;
  keys.addr = "http://store.center:7480";
  EXPECT_TRUE(objectstore_keys::MakeClient(keys, "").has_value());
  ExpectNoSecretInLog();
}

TEST_F(ObjectStoreKeysTest, CacheFetchesOnFirstUseWhenForcedAndWhenOld) {
  objectstore_keys::KeyCache& whole = objectstore_keys::WholeFileCache();
  objectstore_keys::KeyCache& parts = objectstore_keys::MultipartCache();
  ASSERT_TRUE(whole.Refresh(false));
  ASSERT_TRUE(whole.Refresh(false));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 1u);
  ASSERT_TRUE(parts.Refresh(false));  // its own first use
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 2u);
  ASSERT_TRUE(whole.Refresh(true));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 3u);
  parts.lastFetch -= objectstore_keys::kKeyMaxAgeSeconds;  // exactly the limit: still good
  ASSERT_TRUE(parts.Refresh(false));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 3u);
  parts.lastFetch -= 1;
  ASSERT_TRUE(parts.Refresh(false));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 4u);
  parts.lastFetch += 1000;  // clock set back: not old
  ASSERT_TRUE(parts.Refresh(false));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 4u);
  // A failed fetch keeps the old fetch time, so the next attempt asks again.
  State().SetFault(CenterEndpoint::ObjectStoreKey, {500, "{}", -1});
  const int64_t fetched = whole.lastFetch;
  EXPECT_FALSE(whole.Refresh(true));
  EXPECT_EQ(whole.lastFetch, fetched);
}

TEST_F(ObjectStoreKeysTest, EndpointNeedsBothStoreSettings) {
  S3Credentials keys;
  keys.addr = "https://store.center:7480";
  EXPECT_EQ(objectstore_keys::StoreEndpoint(keys), "https://store.center:7480");
  SetSetting(L"ControlSetting", L"S3Addr", L"10.0.0.5");
  EXPECT_EQ(objectstore_keys::StoreEndpoint(keys), "https://store.center:7480");
  SetSetting(L"ControlSetting", L"S3Port", L"9000");
  EXPECT_EQ(objectstore_keys::StoreEndpoint(keys), "https://10.0.0.5:9000");
}

TEST(ObjectKey, FromFileIdOrUrl) {
  struct Case {
    const char* url;
    const char* fileId;
    const char* key;
  } cases[] = {
      {"https://host:8080/dir/name.zip", "", "dir/name.zip"},
      {"https://host/dir/sub/name.zip?sig=1&t=2", "", "dir/sub/name.zip?sig=1&t=2"},
      {"https://host:8080", "", "https://host:8080"},
      {"dir/name.zip", "", "dir/name.zip"},
      {"https://host/other/x.zip", "files/abc123", "files/abc123"},
      {"https://host/other/x.zip", "s3://bucket/key/y.zip", "key/y.zip"},
  };
  for (const Case& c : cases) {
    DownloadRecord r;
    r.url = c.url;
    r.fileId = c.fileId;
    EXPECT_EQ(CUpdater::ObjectKey(r), c.key) << c.url << " " << c.fileId;
  }
}

TEST(StoreErrors, OnlyA403ForTheKeysCountsAsRefusal) {
  auto error = [](long status, const char* code) {
    s3::S3Error e;
    e.kind = s3::ErrorKind::Store;
    e.httpStatus = status;
    e.code = code;
    return e;
  };
  for (const char* code : {"InvalidAccessKeyId", "SignatureDoesNotMatch", "ExpiredToken", "InvalidToken"})
    EXPECT_TRUE(objectstore_keys::IsKeyRefusal(error(403, code))) << code;
  EXPECT_FALSE(objectstore_keys::IsKeyRefusal(error(403, "AccessDenied")));
  EXPECT_FALSE(objectstore_keys::IsKeyRefusal(error(400, "ExpiredToken")));
  s3::S3Error transport = error(403, "ExpiredToken");
  transport.kind = s3::ErrorKind::Transport;
  EXPECT_FALSE(objectstore_keys::IsKeyRefusal(transport));
}

}  // namespace
