// Skins made inside the tests: an in-memory zip writer, generated PNG/BMP images, a test window
// class that records notifications and messages, and a fixture that installs a skin.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "toolkit/ImageCache.h"
#include "toolkit/Toolkit.h"

namespace toolkit_test {

// A zip archive with stored entries.
std::string MakeZip(const std::map<std::string, std::string>& entries);
// A PNG of w x h whose pixel (x, y) has colour fn(x, y) (0xAARRGGBB).
std::string MakePng(int w, int h, const std::function<uint32_t(int, int)>& fn);
// A 24-bit BMP of w x h.
std::string MakeBmp(int w, int h, const std::function<uint32_t(int, int)>& fn);
// The images every test skin carries: check box cells (normal white, selected green, partial
// orange, 14x14 each), a 16x16 blue square "logo.png", a scroll bar sheet with magenta mask.
std::map<std::string, std::string> BaseImages();
// Installs a skin archive with these files plus BaseImages().
void InstallSkin(std::map<std::string, std::string> files);
// Pixel (x, y) of a window's buffer as 0xAARRGGBB (unpremultiplied enough for opaque pixels).
uint32_t PixelAt(toolkit::CPaintManagerUI& pm, int x, int y);

// A window built from a named layout that records every notification and custom message.
class RecordingWindow : public toolkit::WindowImplBase {
 public:
  explicit RecordingWindow(std::wstring skin) : skin_(std::move(skin)) {}
  std::vector<std::wstring> events;  // "type:sender"
  std::vector<toolkit::UINT> messages;
  std::function<void(toolkit::TNotifyUI&)> onNotify;
  std::function<bool(toolkit::UINT, toolkit::WPARAM, toolkit::LPARAM)> onClose;  // true = refuse
  std::function<void(toolkit::UINT, toolkit::WPARAM, toolkit::LPARAM)> onMessage;
  std::vector<std::pair<toolkit::WPARAM, toolkit::LPARAM>> closes;

  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::HWND Open(toolkit::HWND parent = nullptr);

 protected:
  std::wstring GetSkinFile() override { return skin_; }
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;
  toolkit::LRESULT OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;

 private:
  std::wstring skin_;
};

}  // namespace toolkit_test
