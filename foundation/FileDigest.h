// Digests of files on disk and the check of a downloaded file against its expected digest: the
// MD5 of the whole file, and the file hash (a SHA-1 over the SHA-1 digests of fixed-size blocks
// whose size depends on the file's size). Stateless; any thread. A computation that cannot read
// the file, hits a read error or is cancelled gives the empty text, which never matches.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Callbacks.h"
#include "foundation/DownloadRecord.h"

// Lowercase hexadecimal MD5 of the file, or "" (null/empty path, unreadable file, cancel).
std::string ComputeFileMd5(const wchar_t* path, ICtrlCallBack* cancel);

// True when the file's MD5 equals expected (without regard to case). Logs the cause otherwise.
bool VerifyFileMd5(const wchar_t* path, const char* expected, ICtrlCallBack* cancel);

// Block size of the file hash for a file of the given size (16 KiB to 1 MiB).
uint32_t FileHashBlockSize(uint64_t fileSize);

// Lowercase hexadecimal file hash, or "" (null/empty path, unreadable file, cancel).
std::string ComputeFileHash(const wchar_t* path, ICtrlCallBack* cancel);

// The check the callers use: MD5 when the record has one, else the file hash, else the file
// passes (with an Error line saying so).
bool VerifyDownloadedFile(const DownloadRecord& record, ICtrlCallBack* cancel);
