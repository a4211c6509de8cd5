// ConfigStore: defaults, every key through the file, the proxy record and its password,
// damaged and unwritable files.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/PathUtil.h"
#include "platform/Text.h"
#include "tests/foundation/ConfigFixture.h"

using ConfigStoreTest = ConfigFixture;
using testsupport::Exists;
using testsupport::ReadFile;

TEST_F(ConfigStoreTest, NoFileGivesDefaultsAndCreatesOnlyTheFolder) {
  ConfigStore& s = ConfigStore::Instance();  // the process's store, below "the executable"
  EXPECT_EQ(&s, &ConfigStore::Instance());
  EXPECT_EQ(s.iniPath, ini());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data/inst"));
  EXPECT_FALSE(Exists(iniFile()));
  EXPECT_EQ(s.proxy.Type, 0);
  EXPECT_EQ(s.proxy.Port, -1);
  EXPECT_STREQ(s.proxy.Server, "");
  EXPECT_STREQ(s.proxy.Pwd, "");
  EXPECT_EQ(s.addr + s.port + s.oid + s.id, L"");
  EXPECT_EQ(s.GetCenterAddress(), L":");
  EXPECT_EQ(s.leakDate, L"0");
  EXPECT_EQ(s.beginDate, L"2022-02-01");
  EXPECT_EQ(s.endDate, L"2022-03-31");
  EXPECT_EQ(s.GetLanguage(), -1);
  EXPECT_EQ(s.GetMaxDataSize(), 0);
  EXPECT_EQ(s.GetLogLevel(), 2);
  EXPECT_EQ(s.GetTopicName(), L"ty_kestrane_improvement_plan_pack");
  EXPECT_EQ(s.GetConsumerGroupName(), L"offline_tool");
  EXPECT_EQ(s.GetVersionValue(L"a_b", L"norwen_win_client"), L"0.0.0.0");
  EXPECT_EQ(s.GetSectionKeys(L"a_b"), L"");
  EXPECT_EQ(s.GetCenterCaFile(), L"");
  EXPECT_FALSE(Exists(iniFile()));  // reading never creates the file
}

TEST_F(ConfigStoreTest, ProxyRoundTripsWithScrambledPassword) {
  ProxySettings p;
  p.Type = 3;
  p.Port = 1080;
  SetProxyText(p.Server, "代理.example");
  SetProxyText(p.User, "用户");
  SetProxyText(p.Pwd, "pä😀ss=;[x]");
  SetProxyText(p.Domain, "CORP");
  ConfigStore a = Fresh();
  ASSERT_TRUE(a.SaveProxy(p));
  EXPECT_STREQ(a.proxy.Pwd, p.Pwd);
  const std::string file = ReadFile(iniFile());
  EXPECT_EQ(file.find("pä"), std::string::npos);  // never in clear
  const std::wstring key = a.ReadValue(L"ProxySetting", L"PwdKey");
  EXPECT_EQ(key.size(), 16u);
  const std::wstring stored = a.ReadValue(L"ProxySetting", L"Pwd");
  EXPECT_EQ(stored.size(), 2 * std::string(p.Pwd).size());
  EXPECT_EQ(stored.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);

  ConfigStore b = Fresh();
  EXPECT_EQ(b.proxy.Type, 3);
  EXPECT_EQ(b.proxy.Port, 1080);
  EXPECT_STREQ(b.proxy.Server, p.Server);
  EXPECT_STREQ(b.proxy.User, p.User);
  EXPECT_STREQ(b.proxy.Pwd, p.Pwd);
  EXPECT_STREQ(b.proxy.Domain, p.Domain);

  // The key stays the same on later saves; an empty password is stored empty.
  ProxySettings none;
  ASSERT_TRUE(b.SaveProxy(none));
  EXPECT_EQ(b.ReadValue(L"ProxySetting", L"PwdKey"), key);
  EXPECT_EQ(b.ReadValue(L"ProxySetting", L"Pwd", L"x"), L"");
  ConfigStore c = Fresh();
  EXPECT_EQ(c.proxy.Type, 0);
  EXPECT_EQ(c.proxy.Port, -1);
  EXPECT_STREQ(c.proxy.Pwd, "");
  EXPECT_FALSE(LogHas(L"Error", L""));
  EXPECT_EQ(Log().find(L"pä"), std::wstring::npos);  // never logged
}

TEST_F(ConfigStoreTest, ScrambleTable) {
  const ScrambleKey k{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(ScrambleSetting(L"中", k), L"f59a9e");  // three UTF-8 bytes, six lowercase hex digits
  EXPECT_EQ(ScrambleSetting(L"", k), L"");
  for (const wchar_t* pw : {L"a", L"password123", L"pä😀", L"0123456789abcdefghij"})
    EXPECT_EQ(UnscrambleSetting(ScrambleSetting(pw, k), k), platform::WideToUtf8(pw));
  EXPECT_EQ(UnscrambleSetting(L"70404", k), "ab");       // a last odd character is ignored
  EXPECT_EQ(UnscrambleSetting(L"7040", k), "ab");
  EXPECT_EQ(UnscrambleSetting(L"7043", k), "aa");
  EXPECT_EQ(UnscrambleSetting(L"", k), "");
  EXPECT_EQ(UnscrambleSetting(L"zz43", k), "\x11" "a");  // a pair that is not hex counts as 0
  EXPECT_EQ(UnscrambleSetting(L"1122", k), "");           // a zero byte ends the password
}

TEST_F(ConfigStoreTest, PasswordWithoutKeyIsDroppedAndLogged) {
  SetIni("[ProxySetting]\nType=2\nPwd=7043\nUser=u\n");
  ConfigStore s = Fresh();
  EXPECT_EQ(s.proxy.Type, 2);
  EXPECT_STREQ(s.proxy.User, "u");
  EXPECT_STREQ(s.proxy.Pwd, "");
  EXPECT_TRUE(LogHas(L"Error", L"PwdKey"));
  SetIni("[ProxySetting]\nType=2\nPwd=\n");  // an old file with an empty password: no complaint
  Logger::ResetForTesting();
  std::filesystem::remove(dir_ / "OrvOfflineUpd.log");
  ConfigStore t = Fresh();
  EXPECT_STREQ(t.proxy.Pwd, "");
  EXPECT_FALSE(LogHas(L"Error", L""));
}

TEST_F(ConfigStoreTest, LongProxyTextsAreCutAtACharacterBoundary) {
  std::wstring server;
  for (int i = 0; i < 100; ++i) server += L"中";  // 300 bytes
  SetIni("[ProxySetting]\nServer=" + platform::WideToUtf8(server) + "\n");
  ConfigStore s = Fresh();
  EXPECT_EQ(std::string(s.proxy.Server).size(), 252u);
  EXPECT_EQ(platform::Utf8ToWide(s.proxy.Server), server.substr(0, 84));
  EXPECT_TRUE(LogHas(L"Warning", L"Server"));
}

TEST_F(ConfigStoreTest, EveryKeyRoundTripsThroughTheFile) {
  ConfigStore w = Fresh();
  ASSERT_TRUE(w.SetMaxDataSize(L"2048"));
  ASSERT_TRUE(w.SetUploadMark(L"0,1,", L"10,20,", L"o1_a1"));
  ASSERT_TRUE(w.SetDownloadMark(L"2,", L"30,", L"o1_a1"));
  ASSERT_TRUE(w.SetLanguage(1028));
  ASSERT_TRUE(w.SaveCenter(L"10.0.0.5", L"8443", L"o1", L"a1"));
  ASSERT_TRUE(w.SetInterfaceVer(L"V2"));
  ASSERT_TRUE(w.SetPlatformVer(L"3.0.1"));
  ASSERT_TRUE(w.WriteValue(L"o1_a1", L"norwen_win_client", L"1.2.3.4"));
  ASSERT_TRUE(w.WriteValue(L"o1_a1", L"ids_e_i_data", L"-"));
  const std::pair<const wchar_t*, const wchar_t*> readOnly[] = {
      {L"UploadCloudAddr", L"relay.example"}, {L"UploadCloudPort", L"9443"}, {L"S3Addr", L"s3.example"},
      {L"S3Port", L"9000"},                   {L"CenterCaFile", L"certs/center.pem"}};
  for (const auto& [k, v] : readOnly) ASSERT_TRUE(w.WriteValue(L"ControlSetting", k, v));
  ASSERT_TRUE(w.WriteValue(L"Topic", L"Name", L"t1"));
  ASSERT_TRUE(w.WriteValue(L"ConsumerGroup", L"Name", L"g1"));
  ASSERT_TRUE(w.WriteValue(L"TesselVer", L"Ver", L"9"));
  ASSERT_TRUE(w.WriteValue(L"CustomizedVersion", L"TargetVer", L"8"));
  ASSERT_TRUE(w.WriteValue(L"Test", L"CheckAddr", L"check.example"));
  ASSERT_TRUE(w.WriteValue(L"log", L"level", L"7"));
  ASSERT_TRUE(w.WriteValue(L"checkparam", L"a", L"1"));

  ConfigStore r = Fresh();
  EXPECT_EQ(r.GetMaxDataSize(), 2048);
  EXPECT_EQ(r.GetUploadPartition(L"o1_a1"), L"0,1,");
  EXPECT_EQ(r.GetUploadOffset(L"o1_a1"), L"10,20,");
  EXPECT_EQ(r.GetDownloadPartition(L"o1_a1"), L"2,");
  EXPECT_EQ(r.GetDownloadOffset(L"o1_a1"), L"30,");
  EXPECT_EQ(r.GetUploadPartition(L"other"), L"");
  EXPECT_EQ(r.GetLanguage(), 1028);
  EXPECT_EQ(r.addr, L"10.0.0.5");
  EXPECT_EQ(r.port, L"8443");
  EXPECT_EQ(r.oid, L"o1");
  EXPECT_EQ(r.id, L"a1");
  EXPECT_EQ(r.GetCenterAddress(), L"10.0.0.5:8443");
  EXPECT_EQ(r.GetInterfaceVer(), L"V2");
  EXPECT_EQ(r.GetPlatformVer(), L"3.0.1");
  EXPECT_EQ(r.GetVersionValue(L"o1_a1", L"NORWEN_WIN_CLIENT"), L"1.2.3.4");
  EXPECT_EQ(r.GetVersionValue(L"o1_a1", L"missing"), L"0.0.0.0");
  EXPECT_EQ(r.GetSectionKeys(L"o1_a1"), L"norwen_win_client;ids_e_i_data;");
  EXPECT_EQ(r.GetUploadCloudAddr(), L"relay.example");
  EXPECT_EQ(r.GetUploadCloudPort(), L"9443");
  EXPECT_EQ(r.GetS3Addr(), L"s3.example");
  EXPECT_EQ(r.GetS3Port(), L"9000");
  EXPECT_EQ(r.GetCenterCaFile(), dir_.Wide("certs/center.pem"));
  EXPECT_EQ(r.GetTopicName(), L"t1");
  EXPECT_EQ(r.GetConsumerGroupName(), L"g1");
  EXPECT_EQ(r.GetTesselVer(), L"9");
  EXPECT_EQ(r.GetTargetVer(), L"8");
  EXPECT_EQ(r.GetCheckAddr(), L"check.example");
  EXPECT_EQ(r.GetLogLevel(), 3);
  ASSERT_TRUE(r.RemoveExperienceDataEntry(L"o1_a1"));
  EXPECT_EQ(r.GetSectionKeys(L"o1_a1"), L"norwen_win_client;");
  ASSERT_TRUE(r.WriteValue(L"ControlSetting", L"CenterCaFile", L"/etc/ca.pem"));
  EXPECT_EQ(r.GetCenterCaFile(), L"/etc/ca.pem");
  ASSERT_TRUE(r.WriteValue(L"log", L"level", L"-4"));
  EXPECT_EQ(r.GetLogLevel(), 0);
}

TEST_F(ConfigStoreTest, SectionReadersAndNumbers) {
  SetIni("[a_b]\na=1\nb=\nnoequals\n[solo]\njust\n[checkparam]\nk=1\nK=2\nx=a=b\nbare\n"
         "[TheMaxDateSize]\nMaxSize=  100MB\n[Language]\nValue=abc\n");
  ConfigStore s = Fresh();
  EXPECT_EQ(s.GetSectionKeys(L"a_b"), L"a;b;");
  EXPECT_EQ(s.GetSectionKeys(L"solo"), L"");
  EXPECT_EQ(s.GetSectionKeys(L""), L"");
  std::map<std::wstring, std::wstring> params{{L"pre", L"kept"}};
  EXPECT_TRUE(s.ReadCheckParams(params));
  EXPECT_EQ(params, (std::map<std::wstring, std::wstring>{{L"pre", L"kept"}, {L"k", L"1"}, {L"K", L"2"}, {L"x", L"a=b"}}));
  EXPECT_EQ(s.GetMaxDataSize(), 100);
  EXPECT_EQ(s.GetLanguage(), 0);
  EXPECT_EQ(s.GetVersionValue(L"a_b", L""), L"0.0.0.0");
  for (const auto& [text, want] : std::vector<std::pair<std::wstring, int64_t>>{{L"2048", 2048}, {L"abc", 0}, {L"", 0}, {L"-3", -3}}) {
    ASSERT_TRUE(s.SetMaxDataSize(text));
    EXPECT_EQ(s.GetMaxDataSize(), want) << text;
  }
}

TEST_F(ConfigStoreTest, DamagedOrUnreadableFileGivesDefaultsAndALogLine) {
  std::filesystem::create_directories(dir_ / "data/inst/Config.ini");  // a folder in its place
  ConfigStore s = Fresh();
  EXPECT_EQ(s.proxy.Port, -1);
  EXPECT_EQ(s.leakDate, L"0");
  EXPECT_TRUE(LogHas(L"Error", L"Config.ini"));
  // A write that fails is logged at Error and reported.
  ProxySettings p;
  p.Type = 2;
  EXPECT_FALSE(s.SaveProxy(p));
  EXPECT_FALSE(s.SaveCenter(L"h", L"1", L"o", L"i"));
  EXPECT_EQ(s.addr, L"h");  // the field keeps what was assigned
  EXPECT_TRUE(LogHas(L"Error", L"Settings write failed"));
  std::filesystem::remove(iniFile());

  static const char kGarbage[] = "\x00\x01\xFE garbage\n[ProxySetting\nType=\xFF\n[ProxySetting]\nPort=81\n\x00";
  SetIni(std::string(kGarbage, sizeof(kGarbage) - 1));
  ConfigStore d = Fresh();
  EXPECT_EQ(d.proxy.Port, 81);
  EXPECT_EQ(d.proxy.Type, 0);
  EXPECT_TRUE(LogHas(L"Warning", L"Config.ini"));
}

TEST_F(ConfigStoreTest, ValuesThatWouldBreakTheFileAreRefused) {
  ConfigStore s = Fresh();
  ASSERT_TRUE(s.SaveCenter(L"h", L"1", L"o", L"i"));
  const std::string before = ReadFile(iniFile());
  EXPECT_FALSE(s.SetUploadMark(L"1,", L"2,", L"o]_x"));
  EXPECT_FALSE(s.WriteValue(L"o_i", L"norwen_win_client", L"1\n[ControlSetting]\nAddr=evil"));
  EXPECT_FALSE(s.WriteValue(L"o_i", L"a=b", L"1"));
  EXPECT_EQ(ReadFile(iniFile()), before);
  EXPECT_TRUE(LogHas(L"Error", L"refused"));
  EXPECT_EQ(Fresh().addr, L"h");
}

// Temporaries of settings rewrites that a killed run left behind hold the whole settings (the
// signing key, the scrambled proxy password): loading removes those whose writer has ended.
TEST_F(ConfigStoreTest, LoadRemovesStaleSettingsTemporaries) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  SetIni("[ProxySetting]\nType=2\n");
  const std::filesystem::path folder = iniFile().parent_path();
  const std::string stale[] = {".Config.ini.tmp-" + std::to_string(child) + "-a1b2c3", ".Config.ini.tmp-Zz9Yy8"};
  const std::string kept[] = {".Config.ini.tmp-" + std::to_string(getppid()) + "-a1b2c3", "other.ini"};
  for (const auto& name : stale) testsupport::WriteFile(folder / name, "[UpgradePlatform]\nSignKey=secret\n");
  for (const auto& name : kept) testsupport::WriteFile(folder / name, "x");
  const ConfigStore s = Fresh();
  EXPECT_EQ(s.proxy.Type, 2);
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}
