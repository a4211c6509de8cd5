// UnzipPackage: the package-level loop over all entries of an archive, each extracted below the
// target folder. A failing entry is logged and the others still run; cancel, an entry that cannot
// be reached and the unpack limits (ZipReader.h) end the loop. Called on one thread per archive.
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "foundation/ZipEntryName.h"
#include "foundation/ZipReader.h"
#include "platform/Text.h"

namespace {

// What the archive may still unpack into `folder`: the fixed limit, or less when the file
// system has less room left beyond the reserve.
uint64_t UnpackBudget(const std::wstring& folder) {
  struct statvfs fs {};
  if (::statvfs(platform::WideToUtf8(folder).c_str(), &fs) != 0) return kMaxUnpackedBytes;
  const uint64_t avail = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  return std::min(kMaxUnpackedBytes, avail > kUnpackReserveBytes ? avail - kUnpackReserveBytes : 0);
}

enum class EntryOutcome { Done, Failed, Stop };

// Extracts entry i below targetDir, logging its failure; Stop when no further entry may follow.
EntryOutcome UnpackEntry(HZIP hz, int32_t i, const std::wstring& zipPath, const std::wstring& targetDir,
                         uint64_t& budget) {
  ZIPENTRY ze;
  uint32_t code = GetZipItem(hz, i, &ze);
  // Until the entry's name is known, the log names the entry by its place in the archive.
  std::wstring target = targetDir + L"/<entry " + std::to_wstring(i) + L">";
  if (code == ZR_OK) {
    const std::optional<std::wstring> safe = ZipEntryTarget(targetDir, ze.name);
    if (safe) target = *safe;
    if (!safe) {
      Logger::Write(LogLevel::Error, L"zip entry %d name [%s] refused", i, ze.name);
      code = ZR_NOFILE;
    } else if (!(ze.attr & ZIP_ATTR_DIRECTORY) && static_cast<uint64_t>(ze.uncompressedSize) > budget) {
      Logger::Write(LogLevel::Error, L"zip file[%s]: entry [%s] declares %lld bytes, more than the %llu left to "
                    L"unpack; unpacking stops", zipPath, target, ze.uncompressedSize, budget);
      return EntryOutcome::Stop;
    } else {
      budget -= static_cast<uint64_t>(ze.uncompressedSize);
      code = UnzipItem(hz, i, target.c_str());
    }
  }
  if (code == ZR_OK) return EntryOutcome::Done;
  Logger::Write(LogLevel::Error, L"unzip file:%s error,error code[%d]", target, code);
  if (ZipWalkBroken(hz)) {
    Logger::Write(LogLevel::Error, L"zip file[%s]: entry %d cannot be found; unpacking stops", zipPath, i);
    return EntryOutcome::Stop;
  }
  return EntryOutcome::Failed;
}

}  // namespace

bool UnzipPackage(const wchar_t* zipPath, const wchar_t* targetDir, ICtrlCallBack* cancel) {
  if (zipPath == nullptr || targetDir == nullptr) return false;
  EnsureDirectory(targetDir, false);  // 0700, like every folder of ours
  HZIP hz = OpenZip(zipPath);
  if (hz == nullptr) {
    Logger::Write(LogLevel::Error, L"open zip file[%s] failed", zipPath);
    return false;
  }
  ZIPENTRY ze;
  GetZipItem(hz, -1, &ze);
  const int32_t count = ze.index;
  if (count > kMaxZipEntries) {
    Logger::Write(LogLevel::Error, L"zip file[%s] holds %d entries, more than %d; nothing unpacked", zipPath, count,
                  kMaxZipEntries);
    CloseZip(hz);
    return false;
  }
  bool result = true;
  uint64_t budget = UnpackBudget(targetDir);
  for (int32_t i = 0; i < count; ++i) {
    if (cancel != nullptr && cancel->IsCancel()) {
      Logger::Write(LogLevel::Trace, L"zip file[%s]: unpacking cancelled before entry %d", zipPath, i);
      result = false;
      break;
    }
    const EntryOutcome outcome = UnpackEntry(hz, i, zipPath, targetDir, budget);
    if (outcome != EntryOutcome::Done) result = false;
    if (outcome == EntryOutcome::Stop) break;
  }
  CloseZip(hz);
  return result;
}
