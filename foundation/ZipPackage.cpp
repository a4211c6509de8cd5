// UnzipPackage: the package-level loop over all entries of an archive, each extracted below the
// target folder. A failing entry is logged and the others still run.
#include <filesystem>

#include "foundation/Logger.h"
#include "foundation/ZipEntryName.h"
#include "foundation/ZipReader.h"
#include "platform/Text.h"

bool UnzipPackage(const wchar_t* zipPath, const wchar_t* targetDir) {
  if (zipPath == nullptr || targetDir == nullptr) return false;
  std::error_code ec;
  std::filesystem::create_directories(platform::WideToUtf8(targetDir), ec);
  HZIP hz = OpenZip(zipPath);
  if (hz == nullptr) {
    Logger::Write(LogLevel::Error, L"open zip file[%s] failed", zipPath);
    return false;
  }
  ZIPENTRY ze;
  GetZipItem(hz, -1, &ze);
  const int32_t count = ze.index;
  bool result = true;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t code = GetZipItem(hz, i, &ze);
    std::wstring target = std::wstring(targetDir) + L"/" + ze.name;
    if (code == ZR_OK) {
      std::optional<std::wstring> safe = ZipEntryTarget(targetDir, ze.name);
      if (!safe) {
        Logger::Write(LogLevel::Error, L"zip entry %d name [%s] refused", i, ze.name);
        code = ZR_NOFILE;
      } else {
        target = *safe;
        code = UnzipItem(hz, i, target.c_str());
      }
    }
    if (code != ZR_OK) {
      Logger::Write(LogLevel::Error, L"unzip file:%s error,error code[%d]", target, code);
      result = false;
    }
  }
  CloseZip(hz);
  return result;
}
