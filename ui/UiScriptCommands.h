// The commands of the end-to-end script (see UiScript.h). Called on the script's own thread;
// each command reaches the windows through PostTask / RunOnUiThread only.
#pragma once

#include <string>
#include <vector>

namespace ui {

// Runs one command (words[0] is its name); false with the reason in `why`.
bool RunUiScriptCommand(const std::vector<std::string>& words, std::string& why);

}  // namespace ui
