// The "/selfupd" start switch: set when the tool was started again after replacing itself.
// Read by start-up and by the main window (which then opens the Download work dialog at once).
// Any thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

extern std::atomic<bool> SelfUpdateFlag;

// True when one of the arguments contains the exact, case-sensitive text "/selfupd" (a longer
// argument that contains it counts). The program path is not an argument and never counts.
bool ContainsSelfUpdateSwitch(const std::vector<std::wstring>& arguments);

// Sets SelfUpdateFlag from the process's command-line arguments. Idempotent.
void ParseSelfUpdateSwitch();
