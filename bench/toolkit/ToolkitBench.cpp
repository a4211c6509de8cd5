// Benchmark: build a 580x544 work window from its layout and 200 list rows made in code, then
// draw it; prints the build time, the first frame (layout and drawing), the median of later
// frames and the peak memory. Goals: build under 30 ms, one frame under 16 ms.
// Then the window sits idle in the message loop for 5 s: prints how often the user-interface
// thread woke (its voluntary context switches). Goal: under 5 a second.
// Run with SDL_VIDEODRIVER=offscreen (or on a display).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using Clock = std::chrono::steady_clock;

namespace {

const char* kWork = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Window size="580,544" caption="0,0,0,35">
  <Font id="3" name="微软雅黑" size="12" shared="true"/>
  <Font id="4" name="微软雅黑" size="12" bold="true" shared="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFDCDEE3">
    <HorizontalLayout height="32" bkcolor="#FF007FFA" inset="8,0,0,0">
      <Control width="16" height="16" padding="0,8,0,0" bkimage="logo.png"/>
      <Label name="TitleLabel" text="ids_download" resourcetext="true" font="3" textcolor="#FFFFFFFF" padding="6,0,0,0"/>
      <Button name="closebtn" width="32" height="32" normalimage="file='btn_close_normal.png' source='1,0,32,32'"/>
    </HorizontalLayout>
    <Label name="DescListLabel" text="ids_download_And_upload_data" resourcetext="true" font="3" height="30" padding="20,0,0,0"/>
    <List name="DataList" height="424" vscrollbar="true" itemaltbk="true" bkcolor="#FFFFFFFF">
      <ListHeader height="30" bordersize="0,1,0,1" bordercolor="#FFDCDEE3">
        <CheckBox name="DataTypeCheck" text="ids_data_type" resourcetext="true" font="4" width="178" padding="15,0,0,0" selected="true" textpadding="20,2,0,0" normalimage="file='checkbox_image.png' source='0,0,14,14' dest='0,8,14,22'" selectedimage="file='checkbox_image.png' source='14,0,28,14' dest='0,8,14,22'"/>
        <Control width="1" bkcolor="#FFDCDEE3"/>
        <Label text="ids_version" resourcetext="true" font="4" width="100" padding="10,0,0,0"/>
        <Control width="1" bkcolor="#FFDCDEE3"/>
        <Label text="ids_file_size" resourcetext="true" font="4" width="96" padding="10,0,0,0"/>
        <Control width="1" bkcolor="#FFDCDEE3"/>
        <Label text="ids_state" resourcetext="true" font="4" padding="10,0,0,0"/>
      </ListHeader>
    </List>
    <Slider name="ProgressBar" height="1" max="100" value="30" enabled="false" bkcolor="#FFE6E6E6" foreimage="fg.png"/>
    <HorizontalLayout height="49" bkcolor="#FFF9F9F9" inset="15,0,15,0">
      <Label name="StatusLable" text="ids_downloading_update" resourcetext="true" font="3" autocalcwidth="true"/>
      <Control/>
      <Button name="StatusButton" text="ids_download" resourcetext="true" font="3" width="121" height="30" padding="0,10,0,0" textcolor="#FFFFFFFF" normalimage="file='btn_image.png' source='0,0,121,30'"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)XML";

CListContainerElementUI* Row(int index) {
  auto* row = new CListContainerElementUI();
  row->ApplyAttributeList(index % 2 == 0 ? L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFF9F9F9\" bkcolor=\"#FFF9F9F9\""
                                         : L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFFFFFFF\" bkcolor=\"#FFFFFFFF\"");
  auto* cells = new CHorizontalLayoutUI();
  auto* check = new CCheckBoxUI();
  check->SetResourceText(true);
  check->SetUserData(L"norwen_win_client");
  check->ApplyAttributeList(
      L"endellipsis=\"true\" font=\"3\" width=\"178\" padding=\"15, 0, 0, 0\" textcolor=\"#FF000000\" "
      L"hottextcolor=\"#FF000000\" selectedtextcolor=\"#FF000000\" disabledtextcolor=\"#FF000000\" "
      L"textpadding=\"20,2,0,0\" align=\"left\" "
      L"selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'\" "
      L"normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,16,24'\"");
  check->SetText(L"norwen_win_client");
  check->SetCheck(true, false);
  cells->Add(check);
  const wchar_t* attrs[] = {L"width=\"100\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"",
                            L"width=\"96\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"",
                            L"endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\""};
  const wchar_t* texts[] = {L"2.0.3.1870", L"12.53 MB", L"ids_wait_to_be_downloaded"};
  for (int i = 0; i < 3; ++i) {
    auto* sep = new CControlUI();
    sep->ApplyAttributeList(L"width=\"1\"");
    cells->Add(sep);
    auto* label = new CLabelUI();
    label->SetResourceText(i == 2);
    label->ApplyAttributeList(attrs[i]);
    label->SetText(texts[i]);
    label->SetToolTip(texts[i]);
    cells->Add(label);
  }
  row->Add(cells);
  return row;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long VoluntarySwitchesOfThisThread() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// The shown window idles in the loop while another thread only waits to end it.
void IdleWakeUps() {
  toolkit_test::RecordingWindow w(L"UIWorkDlg.xml");
  w.Open();
  auto* list = static_cast<CListUI*>(w.GetPaintManager().FindControl(L"DataList"));
  for (int i = 0; i < 200; ++i) list->Add(Row(i));
  w.ShowWindow();
  TestDriver::RunUntilIdle(500);
  constexpr int kSeconds = 5;
  std::atomic<bool> end{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    PostTask([&] { end = true; });
  });
  const long before = VoluntarySwitchesOfThisThread();
  Dispatcher::RunUntil([&] { return end.load(); });
  const long woke = VoluntarySwitchesOfThisThread() - before;
  stopper.join();
  std::printf("idle loop: %.1f wake-ups a second over %d s (goal < 5)\n", static_cast<double>(woke) / kSeconds, kSeconds);
  w.DestroyWindow();
}

}  // namespace

int main() {
  toolkit_test::InstallSkin({{"UIWorkDlg.xml", kWork}});
  // Warm-up: fonts and images are loaded once per process; measure a second, warm window too.
  for (int round = 0; round < 2; ++round) {
    toolkit_test::RecordingWindow w(L"UIWorkDlg.xml");
    auto t0 = Clock::now();
    w.Open();
    auto* list = static_cast<CListUI*>(w.GetPaintManager().FindControl(L"DataList"));
    for (int i = 0; i < 200; ++i) list->Add(Row(i));
    auto t1 = Clock::now();
    w.GetPaintManager().Render();
    auto t2 = Clock::now();
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) {
      list->GetList()->SetScrollPos((i * 97) % (list->GetList()->GetScrollRange() + 1));
      auto f0 = Clock::now();
      w.GetPaintManager().Render();
      frames.push_back(Ms(Clock::now() - f0));
    }
    std::sort(frames.begin(), frames.end());
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s window: build %.2f ms (goal < 30), first frame %.2f ms, frame median %.2f ms / max %.2f ms "
                "(goal < 16), peak memory %.1f MiB\n",
                round == 0 ? "cold" : "warm", Ms(t1 - t0), Ms(t2 - t1), frames[frames.size() / 2], frames.back(),
                usage.ru_maxrss / 1024.0);
    w.DestroyWindow();
  }
  IdleWakeUps();
  return 0;
}
