// The skin archive and the text table: entries by name, unsafe names, broken archives, language
// files merged, resource texts resolved and changed on reload.
#include <gtest/gtest.h>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/ResourceZip.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

// Chinese table with two cases the loader must cope with: ids_upload_ing appears twice with the
// same value, and no_value has no value attribute at all.
const char* kLangCn =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Res>\r\n<!-- UIMsgDlg.xml -->\r\n"
    "<Text id=\"ids_confirm\" value=\"确定\"/>\r\n<Text id=\"ids_cancel\" value=\"取消\"/>\r\n"
    "<Text id=\"ids_upload_ing\" value=\"上传中...\"/>\r\n<Text id=\"ids_upload_ing\" value=\"上传中...\"/>\r\n"
    "<Text id=\"no_value\"/>\r\n</Res>\r\n";
// English table holds only ids_confirm and ids_cancel, so loading it after kLangCn shows whether
// ids absent from the second file survive the merge.
const char* kLangEn =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Res>\r\n"
    "<Text id=\"ids_confirm\" value=\"Confirm\"/>\r\n<Text id=\"ids_cancel\" value=\"Cancel\"/>\r\n</Res>\r\n";

const char* kTextWindow =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"300,100\"><VerticalLayout>"
    "<Label name=\"ok\" text=\"ids_confirm\" tooltip=\"ids_cancel\" resourcetext=\"true\" height=\"30\"/>"
    "<Label name=\"plain\" text=\"ids_confirm\" height=\"30\"/>"
    "<Label name=\"version\" text=\"1.0.0.1\" resourcetext=\"true\" height=\"30\"/>"
    "</VerticalLayout></Window>";

}  // namespace

TEST(ResourceZip, ReadsEntriesAndRefusesUnsafeNames) {
  // The archive does hold an entry named ../evil.xml, so the refusal below comes from the reader's
  // name check and not from the entry being absent.
  InstallSkin({{"a.xml", "<Window/>"}, {"../evil.xml", "x"}, {"sub/ok.xml", "y"}});
  EXPECT_EQ(ResourceZip::Read(L"a.xml").value_or(""), "<Window/>");
  EXPECT_EQ(ResourceZip::Read(L"A.XML").value_or(""), "<Window/>");  // names as the skin writes them, any case
  EXPECT_EQ(ResourceZip::Read(L"sub/ok.xml").value_or(""), "y");
  EXPECT_FALSE(ResourceZip::Read(L"../evil.xml"));
  EXPECT_FALSE(ResourceZip::Read(L"missing.xml"));
  // Each of these is refused: empty, absolute, a .. step, a backslash, a lone dot, an empty
  // segment and a control character.
  for (const wchar_t* bad : {L"", L"/etc/passwd", L"a/../b", L"a\\b", L".", L"a//b", L"x\ty"}) {
    EXPECT_FALSE(IsSafeEntryName(bad));
  }
  EXPECT_TRUE(IsSafeEntryName(L"orvlineupd_cn.xml"));
}

TEST(ResourceZip, BrokenArchiveIsRefused) {
  // Starts with the four signature bytes of a zip local header but has nothing valid after them,
  // so looking at the first bytes alone cannot accept it.
  std::string garbage = "PK\x03\x04 this is not a zip at all";
  EXPECT_FALSE(CPaintManagerUI::SetResourceZip(garbage.data(), garbage.size()));
  EXPECT_FALSE(CPaintManagerUI::SetResourceZip(nullptr, 0));
  std::string zip = MakeZip({{"a.xml", "1"}});
  // MakeZip ends with the 22-byte end record, so dropping the last 10 bytes leaves that record
  // incomplete.
  std::string cut = zip.substr(0, zip.size() - 10);
  EXPECT_FALSE(CPaintManagerUI::SetResourceZip(cut.data(), cut.size()));
}

TEST(TextTable, LoadMergesAndMissingIdsShowThemselves) {
  InstallSkin({{"cn.xml", kLangCn}, {"en.xml", kLangEn}, {"bad.xml", "<Res><Text id="}, {"other.xml", "<Foo/>"}});
  // Clear empties the table so texts loaded by earlier tests cannot leak in; with no entry GetText
  // returns the id unchanged.
  CResourceManager::Clear();
  EXPECT_EQ(CResourceManager::GetText(L"ids_confirm"), L"ids_confirm");
  ASSERT_TRUE(CResourceManager::LoadLanguage(L"cn.xml"));
  EXPECT_EQ(CResourceManager::GetText(L"ids_upload_ing"), L"上传中...");
  EXPECT_FALSE(CResourceManager::HasText(L"no_value"));  // an entry without value is skipped
  ASSERT_TRUE(CResourceManager::LoadLanguage(L"en.xml"));
  EXPECT_EQ(CResourceManager::GetText(L"ids_confirm"), L"Confirm");
  EXPECT_EQ(CResourceManager::GetText(L"ids_upload_ing"), L"上传中...");  // merged, nothing removed
  // bad.xml is cut off inside a tag and other.xml has a root other than Res; both must fail
  // without touching the entries already loaded.
  EXPECT_FALSE(CResourceManager::LoadLanguage(L"bad.xml"));
  EXPECT_FALSE(CResourceManager::LoadLanguage(L"other.xml"));
  EXPECT_FALSE(CResourceManager::LoadLanguage(L"missing.xml"));
  EXPECT_EQ(CResourceManager::GetText(L"ids_confirm"), L"Confirm");  // a failed load changes nothing
}

TEST(TextTable, ReloadChangesEveryResourceTextAtOnce) {
  InstallSkin({{"cn.xml", kLangCn}, {"en.xml", kLangEn}, {"w.xml", kTextWindow}});
  CResourceManager::Clear();
  RecordingWindow w(L"w.xml");
  ASSERT_TRUE(w.Open());
  EXPECT_EQ(TestDriver::Text(w, L"ok"), L"ids_confirm");  // no table yet: the id itself
  // The checks below follow ReloadText, which also leaves the paint manager dirty.
  CResourceManager::LoadLanguage(L"cn.xml");
  CResourceManager::ReloadText();
  EXPECT_TRUE(w.GetPaintManager().IsDirty());
  EXPECT_EQ(TestDriver::Text(w, L"ok"), L"确定");
  EXPECT_EQ(TestDriver::Find(w, L"ok")->GetToolTip(), L"取消");
  EXPECT_EQ(TestDriver::Text(w, L"plain"), L"ids_confirm");  // unmarked controls show their text as it stands
  EXPECT_EQ(TestDriver::Text(w, L"version"), L"1.0.0.1");
  CResourceManager::LoadLanguage(L"en.xml");
  CResourceManager::ReloadText();
  EXPECT_EQ(TestDriver::Text(w, L"ok"), L"Confirm");
  EXPECT_EQ(TestDriver::Find(w, L"ok")->GetToolTip(), L"Cancel");
  w.DestroyWindow();
}
