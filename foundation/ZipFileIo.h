// The file functions the zip reader hands to minizip: the archive is read with pread through two
// buffered windows, and each open archive keeps its own position, so minizip's many small seeks
// and reads (a central header at the end of the file, then a local header and data near its
// start, entry after entry) cost no system call while they stay inside a window. Read-only.
// An open archive belongs to one thread at a time.
#pragma once

#include <minizip/ioapi.h>

// Fills `def` with the functions; unzOpen2_64 then takes a UTF-8 path (const char*).
void FillZipReadFunctions(zlib_filefunc64_def* def);
