// Script runner for end-to-end runs; see UiScript.h.
#include "ui/UiScript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "foundation/Logger.h"
#include "ui/UiScriptCommands.h"

namespace ui {
namespace {

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void AppendLog(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << text << "\n";
}

}  // namespace

bool RunUiScript(const std::vector<std::string>& lines, const std::string& logPath) {
  for (const std::string& raw : lines) {
    std::istringstream in(raw);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    if (words.empty() || words[0][0] == '#') continue;
    std::string why;
    if (words[0] == "quit") {
      // The program may end before this thread writes again: the log is complete first.
      AppendLog(logPath, "ok " + raw);
      AppendLog(logPath, "done");
      RunUiScriptCommand(words, why);
      return true;
    }
    if (!RunUiScriptCommand(words, why)) {
      AppendLog(logPath, "fail " + raw + ": " + why);
      Logger::WriteA(LogLevel::Error, "ui script step failed: %s: %s", raw, why);
      return false;
    }
    AppendLog(logPath, "ok " + raw);
  }
  AppendLog(logPath, "done");
  return true;
}

void StartUiScriptFromEnvironment() {
  const char* script = std::getenv("ORV_UI_SCRIPT");
  if (script == nullptr || *script == '\0') return;
  const char* log = std::getenv("ORV_UI_SCRIPT_LOG");
  std::vector<std::string> lines = ReadLines(script);
  std::string logPath = log ? log : "";
  try {
    std::thread([lines, logPath] { RunUiScript(lines, logPath); }).detach();
  } catch (const std::system_error& e) {
    Logger::WriteA(LogLevel::Error, "ui script thread not started: %s", e.what());
  }
}

}  // namespace ui
