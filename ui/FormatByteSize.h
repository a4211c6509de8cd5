// Byte counts as the size texts of the work list and the work dialog's status line:
// "0 Bytes" .. "1024 Bytes", "1.00KB" .. "1024.00KB", "1.00 MB", "1.00 GB". Always in the
// C locale (a point as decimal separator, whatever the process locale). Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

std::wstring FormatByteSize(int64_t bytes);
