// The packet export against the emulated upgrade platform: the request that goes out (path,
// signed header, body from the settings), the stored reply, failures, and secrets kept out of
// the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <fstream>

#include "engine/PacketExport.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/engine/CheckFixture.h"

namespace {

class CheckExportTest : public CheckFixture {
 protected:
  // Export passes the type, the base version, the output path and "3.0.1", which the body carries
  // as tessel_ver.
  std::filesystem::path Out() const { return dir_.Path() / "out.json"; }
  bool Export(const wchar_t* type, const wchar_t* base = L"1.0") {
    return ExportPacketData(type, base, platform::Utf8ToWide(Out().string()).c_str(), "3.0.1");
  }
};

TEST(PatchNameTest, Cases) {
  // The cases fit a case-sensitive search for "_patch" anywhere in the name, not only at its end;
  // null and empty are refused.
  EXPECT_FALSE(IsPatchName(nullptr));
  EXPECT_FALSE(IsPatchName(L""));
  EXPECT_FALSE(IsPatchName(L"norwen_win_client"));
  EXPECT_FALSE(IsPatchName(L"norwen_win_PATCH"));
  EXPECT_TRUE(IsPatchName(L"norwen_win_patch"));
  EXPECT_TRUE(IsPatchName(L"_patchy"));
}

TEST_F(CheckExportTest, RequestIsSignedAndReplyStored) {
  const std::string reply = Description("2.0", {"https://h.example/p/a.bin"});
  platform_->SetDescription("norwen_win_client", reply);
  // Out already holds "old", so the check below shows the reply replaces an earlier file and
  // leaves no ".part" file beside it.
  std::ofstream(Out()) << "old";
  ASSERT_TRUE(Export(L"norwen_win_client"));
  EXPECT_EQ(ReadText(Out()), reply);
  EXPECT_FALSE(std::filesystem::exists(Out().string() + ".part"));
  const auto requests = platform_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/PacketV2/ExportPacketData");
  // The emulated platform checks the signature in the authorization header; the body keeps the
  // order customer, channel_id, tessel_ver, base_ver.
  EXPECT_TRUE(requests[0].signatureValid) << requests[0].authorization;
  EXPECT_EQ(requests[0].body,
            R"({"customer":{"asset_id":{"oid":"org1","id":"asset1"}},"channel_id":"norwen_win_client",)"
            R"("tessel_ver":"3.0.1","base_ver":"1.0"})");
}

TEST_F(CheckExportTest, BodyFollowsTheSettings) {
  struct Case {
    const char* what;
    const wchar_t* type;
    std::vector<std::array<const wchar_t*, 3>> settings;
    std::string tail;  // the body after "base_ver":"1.0"
  };
  // Worked cases: LeakDate 0 gives month "000000", and with OS 6 deselected szwx disappears;
  // LeakDate 1 with EndDate 2021-12-31 gives "202112"; checkparam keys are sorted, alpha before
  // zeta, with their quote escaped.
  const std::vector<Case> cases = {
      {"patch, os 6 deselected, LeakDate 0", L"norwen_win_patch",
       {{L"LeakSetting", L"LeakOSNotSelected", L"6,"}, {L"LeakSetting", L"LeakDate", L"0"}},
       R"(,"params":{"month":"000000"}})"},
      {"patch, end month", L"norwen_win_patch",
       {{L"LeakSetting", L"LeakDate", L"1"}, {L"LeakSetting", L"EndDate", L"2021-12-31"}},
       R"(,"params":{"szwx":"true","month":"202112"}})"},
      {"check params for any type, sorted", L"norwen_win_client",
       {{L"checkparam", L"zeta", L"1"}, {L"checkparam", L"alpha", L"a\"b"}},
       R"(,"params":{"szwx":"true","month":"000000","alpha":"a\"b","zeta":"1"}})"},
      {"target version", L"norwen_win_client", {{L"CustomizedVersion", L"TargetVer", L"9.9.9"}},
       R"(,"target_ver":"9.9.9"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& s : c.settings) SetSetting(s[0], s[1], s[2]);
    ConfigStore::Instance().LoadAll();
    platform_->SetDescription(platform::WideToUtf8(c.type), "{}");
    ASSERT_TRUE(Export(c.type));
    const std::string body = platform_->Requests().back().body;
    const std::string marker = R"("base_ver":"1.0")";
    ASSERT_NE(body.find(marker), std::string::npos) << body;
    EXPECT_EQ(body.substr(body.find(marker) + marker.size()), c.tail);
    // Each key is deleted again and the settings reloaded, so the next case starts from the
    // defaults.
    for (const auto& s : c.settings) ConfigStore::Instance().WriteValue(s[0], s[1], std::nullopt);
    ConfigStore::Instance().LoadAll();
  }
}

TEST_F(CheckExportTest, EmptyAssetIsSentAsEmptyTexts) {
  ConfigStore::Instance().oid.clear();
  ConfigStore::Instance().id.clear();
  platform_->SetDescription("t", "{}");
  ASSERT_TRUE(Export(L"t"));
  // rfind at position 0 checks that the body starts with the customer object, here with empty oid
  // and id.
  EXPECT_EQ(platform_->Requests().back().body.rfind(R"({"customer":{"asset_id":{"oid":"","id":""}})", 0), 0u);
}

TEST_F(CheckExportTest, RefusedExportsLeaveNoDescription) {
  // A 500 refusal, and a 200 whose reply is cut: in both cases the earlier description is removed
  // and no ".part" file is left.
  const peers::PlatformFault faults[] = {{500, "{\"code\":500}", false}, {200, Description("2", {}), true}};
  for (const auto& f : faults) {
    std::ofstream(Out()) << "earlier description";
    platform_->PushFault({f.status, f.body, f.cut});
    EXPECT_FALSE(Export(L"t"));
    EXPECT_FALSE(std::filesystem::exists(Out()));
    EXPECT_FALSE(std::filesystem::exists(Out().string() + ".part"));
  }
  // An unknown channel (404) and a wrong signature (401) are refusals too.
  EXPECT_FALSE(Export(L"unknown"));
  // Changing the key makes the signature differ from what the platform expects; the last request
  // shows the request went out and was refused.
  SetSetting(L"UpgradePlatform", L"SignKey", L"another-key");
  platform_->SetDescription("t", "{}");
  EXPECT_FALSE(Export(L"t"));
  EXPECT_FALSE(platform_->Requests().back().signatureValid);
}

TEST_F(CheckExportTest, MissingCredentialsSendNothing) {
  // For each key, both credentials are restored and then that one deleted; the empty request list
  // shows neither case sent anything.
  for (const wchar_t* key : {L"AppId", L"SignKey"}) {
    SetSetting(L"UpgradePlatform", L"AppId", platform::Utf8ToWide(kAppId));
    SetSetting(L"UpgradePlatform", L"SignKey", platform::Utf8ToWide(kSignKey));
    ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"UpgradePlatform", key, std::nullopt));
    platform_->SetDescription("t", "{}");
    EXPECT_FALSE(Export(L"t"));
  }
  EXPECT_TRUE(platform_->Requests().empty());
  EXPECT_NE(LogText().find("upgrade platform credentials missing"), std::string::npos);
}

TEST_F(CheckExportTest, SecretsStayOutOfTheLog) {
  platform_->SetDescription("t", "{}");
  ASSERT_TRUE(Export(L"t"));
  platform_->PushFault({403, "{}", false});
  EXPECT_FALSE(Export(L"t"));
  const std::string log = LogText();
  // The log must name the transfer, yet hold neither the sign key, the scheme name nor any
  // signature value.
  ASSERT_NE(log.find("ExportPacketData"), std::string::npos) << "the transfer is logged";
  EXPECT_EQ(log.find(kSignKey), std::string::npos);
  EXPECT_EQ(log.find("TESSEL-HMAC"), std::string::npos);
  EXPECT_EQ(log.find("signature="), std::string::npos);
  for (const auto& r : platform_->Requests()) {
    // "signature=" is 10 characters long; the 64 characters after it are each request's signature,
    // which must not appear in the log.
    const std::string signature = r.authorization.substr(r.authorization.find("signature=") + 10, 64);
    EXPECT_EQ(log.find(signature), std::string::npos);
  }
}

}  // namespace
