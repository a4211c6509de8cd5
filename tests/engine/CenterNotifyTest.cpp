// Packet sync and patch notice: the bodies as built, and the requests the emulated center sees
// (path, body), including the interface version, failures and files that are not JSON objects.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "engine/CenterNotify.h"
#include "tests/engine/CenterFixture.h"

namespace {

using peers::CenterEndpoint;
using testsupport::WriteFile;

// The document's members keep their order and values, whitespace is dropped, and customer is
// appended last; a quote in oid comes out escaped, and empty oid or id are sent as empty strings.
TEST(CenterNotifyBodies, PacketSyncKeepsTheDocumentAndAppendsCustomer) {
  struct Case {
    std::string in, oid, id, out;
  } cases[] = {
      {"{\"packet_data\":{\"b\":[1,2.5,\"x\\u0001\"],\"a\":null}}", "o1", "i1",
       "{\"packet_data\":{\"b\":[1,2.5,\"x\\u0001\"],\"a\":null},\"customer\":{\"asset_id\":{\"oid\":\"o1\",\"id\":\"i1\"}}}"},
      {" { \"z\" : 1 , \"a\" : true } \n", "", "", "{\"z\":1,\"a\":true,\"customer\":{\"asset_id\":{\"oid\":\"\",\"id\":\"\"}}}"},
      {"{}", "组\"", "i", "{\"customer\":{\"asset_id\":{\"oid\":\"组\\\"\",\"id\":\"i\"}}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::PacketSyncBody(c.in, c.oid, c.id), c.out) << c.in;
  // Empty text, an array, a string, an unclosed object and trailing text after the object all
  // yield no body.
  for (const char* bad : {"", "[1,2]", "\"text\"", "{\"a\":1", "{} x"})
    EXPECT_FALSE(engine::PacketSyncBody(bad, "o", "i").has_value()) << bad;
}

// Duplicates are dropped and the ids sorted by bytes, so "KB10" comes before "KB5" because '1' is
// less than '5'; an empty list gives [].
TEST(CenterNotifyBodies, PatchNoticeListsIdsInByteOrder) {
  EXPECT_EQ(engine::PatchNoticeBody("o", "i", {"KB5", "KB10", "KB5"}),
            "{\"asset_id\":{\"oid\":\"o\",\"id\":\"i\"},\"kb_ids\":[\"KB10\",\"KB5\"]}");
  EXPECT_EQ(engine::PatchNoticeBody("", "", {}), "{\"asset_id\":{\"oid\":\"\",\"id\":\"\"},\"kb_ids\":[]}");
}

// Description is the file SyncByDiff reads; Requests is a snapshot of everything the center
// recorded so far.
class CenterNotifyTest : public CenterFixture {
 protected:
  std::filesystem::path Description() const { return AssetFolder() / "norwen_win_client.json"; }
  std::vector<peers::CenterRequestRecord> Requests() { return State().Requests(); }
};

TEST_F(CenterNotifyTest, SyncByDiffPostsToTheVersionedPath) {
  WriteFile(Description(), "{\"packet_data\":{\"v\":\"1.0\"}}");
  const std::wstring path = platform::Utf8ToWide(Description().string());
  const std::string body =
      "{\"packet_data\":{\"v\":\"1.0\"},\"customer\":{\"asset_id\":{\"oid\":\"org1\",\"id\":\"asset1\"}}}";
  // An empty InterfaceVer selects /PacketV3, "V2" selects /PacketV2; only the latest request is
  // checked each time.
  for (const auto& [setting, expected] : {std::pair{L"", "/PacketV3/SyncByDiff"}, std::pair{L"V2", "/PacketV2/SyncByDiff"}}) {
    SetSetting(L"TesselInterfaceVer", L"InterfaceVer", setting);
    EXPECT_TRUE(engine::SyncByDiff(path.c_str()));
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().path, expected);
    EXPECT_EQ(requests.back().body, body);
  }
}

// Null, empty, missing, empty-file, array and broken inputs all return false, and the zero count
// shows each refusal comes before any request.
TEST_F(CenterNotifyTest, SyncByDiffRefusesBadInputWithoutARequest) {
  WriteFile(AssetFolder() / "empty.json", "");
  WriteFile(AssetFolder() / "array.json", "[{\"packet_data\":{}}]");
  WriteFile(AssetFolder() / "broken.json", "{\"packet_data\":");
  EXPECT_FALSE(engine::SyncByDiff(nullptr));
  EXPECT_FALSE(engine::SyncByDiff(L""));
  for (const char* name : {"missing.json", "empty.json", "array.json", "broken.json"}) {
    const std::wstring path = platform::Utf8ToWide((AssetFolder() / name).string());
    EXPECT_FALSE(engine::SyncByDiff(path.c_str())) << name;
  }
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PacketSync), 0u);
}

// Per these cases a code counts only in a JSON object, only as a number, and not when it is 0 or
// 200: "5" as text, a code inside an array, no code, and non-JSON all give nullopt.
TEST(CenterNotifyBodies, RefusalCodeIsAFailureCodeOfAJsonObject) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"{\"code\":5,\"message\":\"no such asset\"}", 5},
      {"{\"code\":-1}", -1},
      {"{\"message\":\"x\",\"code\":500}", 500},
      {"{\"code\":0,\"message\":\"ok\"}", std::nullopt},
      {"{\"code\":200}", std::nullopt},
      {"{\"code\":\"5\"}", std::nullopt},
      {"{}", std::nullopt},
      {"[{\"code\":5}]", std::nullopt},
      {"not json at all", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [reply, code] : cases) EXPECT_EQ(engine::RefusalCode(reply), code) << reply;
}

// The packet sync counts HTTP 200 whatever the body; the patch notice also reads the body for a
// failure code.
TEST_F(CenterNotifyTest, OnlyHttp200CountsForEitherRequest) {
  WriteFile(Description(), "{\"packet_data\":{}}");
  const std::wstring path = platform::Utf8ToWide(Description().string());
  // Each case puts the same fault on both endpoints; the 200 reply carrying code 7 is where they
  // part, the sync succeeding and the notice failing.
  struct Case {
    peers::CenterFault fault;
    bool syncOk;
    bool noticeOk;
  } cases[] = {
      {{200, "not json at all", 1}, true, true},
      {{200, "{\"code\":0}", 1}, true, true},
      {{200, "{\"code\":7,\"message\":\"refused\"}", 1}, true, false},
      {{204, "", 1}, false, false},
      {{500, "{}", 1}, false, false},
      {{200, std::string(4000, '{'), 1, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.status);
    SCOPED_TRACE(c.fault.body.substr(0, 40));
    State().SetFault(CenterEndpoint::PacketSync, c.fault);
    State().SetFault(CenterEndpoint::PatchNotice, c.fault);
    EXPECT_EQ(engine::SyncByDiff(path.c_str()), c.syncOk);
    EXPECT_EQ(engine::IsolationToolNotifyPatch({"KB1"}), c.noticeOk);
  }
  // There are six cases, and each one sends exactly one request to each endpoint.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PacketSync), std::size(cases));  // never repeated
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PatchNotice), std::size(cases));
}

TEST_F(CenterNotifyTest, PatchNoticePostsTheIds) {
  // The asset in the body is the fixture's default org1/asset1, and the ids come out sorted, KB10
  // before KB5.
  EXPECT_TRUE(engine::IsolationToolNotifyPatch({"KB5", "KB10"}));
  const auto requests = Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/PatchV1/IsolationToolNotifyPatch");
  EXPECT_EQ(requests.back().body, "{\"asset_id\":{\"oid\":\"org1\",\"id\":\"asset1\"},\"kb_ids\":[\"KB10\",\"KB5\"]}");
}

}  // namespace
