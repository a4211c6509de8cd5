// The first step from end to end: the real program (offscreen) against the standalone emulated
// management center over HTTPS with a test CA. The script presses "obtain the management
// center's information", waits for the synchronized rows, continues with the experience data,
// and ends with the success message; the asset section and the experience files are on disk.
// Screenshots of the main window and of the work dialog, in Chinese and English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using uitest::ChildProcess;

constexpr const char* kCenterData = R"({
  "platform_version": "3.1.0",
  "products": [
    {"id": "norwen_win_client", "base_version": "10.0.1.2", "channel_id": "norwen_win_client"},
    {"id": "norwen_win_virus", "base_version": "2026.12.01", "channel_id": "norwen_win_virus"},
    {"id": "not_a_known_type", "base_version": "1.0", "channel_id": "x"}
  ],
  "plan_flag": true,
  "orgs": [{"id": "org1", "assets": [{"oid": "org1", "id": "asset1"}]}],
  "partitions": [
    {"partition": 0, "first_offset": 0, "messages": ["{\"k\":1}", "{\"k\":2}", "{\"k\":3}"]},
    {"partition": 1, "first_offset": 5, "messages": ["{\"k\":4}"]}
  ]
})";

fs::path ScreenshotDir() {
  const char* env = std::getenv("ORV_SCREENSHOT_DIR");
  fs::path dir = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(SyncEndToEnd, FirstStepSynchronizesRowsAndExperienceData) {
  testsupport::TempDir dir;
  auto ca = testpeer::TestCa::Create(dir.Path() / "ca");
  ASSERT_TRUE(ca.has_value());
  testsupport::WriteFile(dir / "center.json", kCenterData);
  ChildProcess center;
  ASSERT_TRUE(center.Start(ORV_CENTER_PATH,
                           {"--cert", ca->serverCert, "--key", ca->serverKey, "--data", (dir / "center.json").string()},
                           {}, dir / "center.out"));
  const int port = testsupport::ReadPortLine((dir / "center.out").string(), 20000);
  ASSERT_GT(port, 0) << testsupport::ReadFile(dir / "center.out");

  const fs::path exe = uitest::CopyProgram(dir / "tool");
  testsupport::WriteFile(exe.parent_path() / "data/inst/Config.ini",
                         "[ControlSetting]\nAddr=127.0.0.1\nPort=" + std::to_string(port) +
                             "\nOid=org1\nId=asset1\nCenterCaFile=" + ca->caCert +
                             "\n[TheMaxDateSize]\nMaxSize=1024\n[Language]\nValue=2052\n[log]\nlevel=3\n");
  const fs::path shots = ScreenshotDir();
  const std::string script =
      "wait main 20000\n"
      "screenshot main " + (shots / "e2e_main_zh.png").string() + "\n"
      "click main GetButton\n"
      "wait work 20000\n"
      "text work StatusLable ids_synchro_ei_data 60000\n"
      "text work ReTryButton ids_go_on_synchronization 1000\n"
      "click work ReTryButton\n"
      "box ids_synchronization_success 60000\n"
      "rows " + (dir / "rows.txt").string() + "\n"
      "screenshot work " + (shots / "e2e_work_zh.png").string() + "\n"
      "language 2\n"
      "sleep 300\n"
      "screenshot work " + (shots / "e2e_work_en.png").string() + "\n"
      "screenshot box " + (shots / "e2e_box_en.png").string() + "\n"
      "click box OKButton\n"
      "text work StatusButton ids_finished 10000\n"
      "click work StatusButton\n"
      "sleep 500\n"
      "screenshot main " + (shots / "e2e_main_en.png").string() + "\n"
      "quit\n";
  testsupport::WriteFile(dir / "script.txt", script);

  ChildProcess tool;
  ASSERT_TRUE(tool.Start(exe, {},
                         {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=" + dir.Path().string(),
                          "ORV_UI_SCRIPT=" + (dir / "script.txt").string(),
                          "ORV_UI_SCRIPT_LOG=" + (dir / "script.log").string()},
                         dir / "tool.out"));
  const auto code = tool.Wait(240000);
  const bool done = uitest::WaitForLine(dir / "script.log", "done", 0);
  tool.Kill();
  center.Kill();
  ASSERT_TRUE(done) << testsupport::ReadFile(dir / "script.log") << uitest::ReadProgramLog(exe);
  EXPECT_EQ(code, 0);

  // The rows the user saw: the two known products with their versions, and the experience data.
  const std::vector<std::string> rows = Lines(dir / "rows.txt");
  ASSERT_EQ(rows.size(), 3u) << testsupport::ReadFile(dir / "rows.txt");
  EXPECT_EQ(rows[0], "norwen_win_client\t10.0.1.2\t-\tids_synchronization_completed");
  EXPECT_EQ(rows[1], "norwen_win_virus\t2026.12.01\t-\tids_synchronization_completed");
  EXPECT_TRUE(rows[2].starts_with("ids_e_i_data\t-\t")) << rows[2];
  EXPECT_TRUE(rows[2].ends_with("\tids_synchronization_completed")) << rows[2];

  // On disk: the asset section and the experience-data files.
  const std::string ini = testsupport::ReadFile(exe.parent_path() / "data/inst/Config.ini");
  EXPECT_NE(ini.find("[org1_asset1]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("norwen_win_client=10.0.1.2"), std::string::npos) << ini;
  const fs::path experience = exe.parent_path() / "data/inst/update/org1_asset1/experience_improved_data";
  size_t files = 0;
  std::string all;
  for (const auto& entry : fs::directory_iterator(experience)) {
    ++files;
    all += testsupport::ReadFile(entry.path());
  }
  EXPECT_GE(files, 1u);
  // Each pulled message is kept with its partition and offset, as a JSON string.
  for (const char* entry : {R"("partition":0,"offset":0,"msgPack":"{\"k\":1}")",
                            R"("partition":0,"offset":2,"msgPack":"{\"k\":3}")",
                            R"("partition":1,"offset":5,"msgPack":"{\"k\":4}")"}) {
    EXPECT_NE(all.find(entry), std::string::npos) << entry << "\n" << all.substr(0, 600);
  }
  for (const char* shot : {"e2e_main_zh.png", "e2e_work_zh.png", "e2e_work_en.png", "e2e_main_en.png"}) {
    EXPECT_TRUE(fs::exists(shots / shot)) << shot;
  }
}

}  // namespace
