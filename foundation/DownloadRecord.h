// One file of a data package, as the packet and patch list readers fill it and the download,
// check and upload steps use it. A plain value type.
#pragma once

#include <cstdint>
#include <string>

struct DownloadRecord {
  std::string fileName;   // last part of the URL (UTF-8)
  std::string url;        // download URL
  std::string md5;        // expected MD5, hexadecimal, or empty
  std::string fileHash;   // expected block-wise file hash, hexadecimal, or empty
  std::string urlDir;     // name of the URL's last folder
  std::string fileId;     // the platform's file id; when set, the source of the object-store key
  uint64_t fileSize = 0;  // bytes
  std::wstring localPath; // full path in the data folder
  std::string kbid;       // KB id of a patch file, else empty
  int32_t selected = 1;   // 1: to be downloaded
};
