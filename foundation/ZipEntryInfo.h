// Decoding of an entry's central and local information into a ZIPENTRY: attributes by host
// system, DOS date and time, the extended-timestamp extra block. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

// FILETIME value (100 ns since 1601 UTC) of a Unix time.
uint64_t UnixToFileTime(int64_t seconds);
// FILETIME value of a DOS date/time word pair (high 16 bits date, low 16 bits time), read as
// local time.
uint64_t DosDateTimeToFileTime(uint32_t dosDateTime);
// ZIP_ATTR_* bits from the external attributes and the high byte of "version made by".
uint32_t ZipAttributes(uint32_t external, uint32_t versionMadeBy);
// Applies an extended-timestamp block (0x5455) found in the local extra field, if any.
void ApplyExtendedTimestamp(const std::string& extra, uint64_t* mtime, uint64_t* atime,
                            uint64_t* ctime);
