// The packet export: asks the upgrade platform for the packet description of one data type
// (POST "/PacketV2/ExportPacketData", signed "tessel_hmac:" header, through the configured proxy)
// and stores the reply in the file the caller names. Task thread.
#pragma once

#include <string>

// The upgrade-platform host used when [Test] CheckAddr is empty, unless [UpgradePlatform] Host
// names another one.
inline constexpr const wchar_t* kDefaultPlatformHost = L"upgrade.tessel-platform.example";

// True when the data type is a patch type: not null, not empty, and contains "_patch".
bool IsPatchName(const wchar_t* name);

// The compact JSON request body for one data type, from the settings (Oid, Id, TargetVer,
// [checkparam] and the patch filter).
std::string BuildExportBody(const std::wstring& dataType, const std::wstring& baseVersion,
                            const std::string& tesselVersion);

// "https://" + host + "/PacketV2/ExportPacketData".
std::string ExportUrl();

// True when the platform answered 200; outPath then holds the reply (written to a temporary file
// in the same folder and renamed over it). On any failure outPath is removed, so no earlier or
// error reply is taken for a description later.
bool ExportPacketData(const wchar_t* dataType, const wchar_t* baseVersion, const wchar_t* outPath,
                      std::string tesselVersion);
