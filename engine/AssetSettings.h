// What the engine's center tasks read from and write to the settings store, in one place: the
// center's address, the asset (Oid, Id) and its section, the size limit, the interface and
// platform versions, the Kafka topic and consumer group, the mark sections and the asset's
// experience folder. Names that come from the center are checked before they become sections,
// keys or folders. Task thread (the settings store takes its own lock per call).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace asset {

// "Addr:Port" of the management center, UTF-8.
std::string CenterAddress();
// The stored Oid and Id (wide, as stored).
std::wstring Oid();
std::wstring Id();
// Oid "_" Id, or nothing (logged) when Oid or Id is empty or not a safe name component.
std::optional<std::wstring> AssetName();
// [TheMaxDateSize] MaxSize in MiB.
int64_t MaxDataSizeMiB();

// [TesselInterfaceVer] InterfaceVer (UTF-8, may be empty).
std::string InterfaceVersionSetting();
// [TesselPlatformVer] PlatformVer = version.
void WritePlatformVersion(const std::string& version);

// Whether a name from outside may become a settings key, file or folder name.
bool IsSafeName(const std::wstring& name);
// Writes key = value into the asset section; false when refused.
bool WriteAssetValue(const std::wstring& assetName, const std::wstring& key, const std::wstring& value);
void RemoveExperienceEntry(const std::wstring& assetName);

// [Topic] Name and [ConsumerGroup] Name with their defaults, UTF-8.
std::string Topic();
std::string ConsumerGroup();

// The raw mark lists of a section.
std::wstring MarkPartitions(bool upload, const std::wstring& assetName);
std::wstring MarkOffsets(bool upload, const std::wstring& assetName);
void SetMarks(bool upload, const std::wstring& partitions, const std::wstring& offsets, const std::wstring& assetName);

// The asset's experience folder, ending in '/'.
inline constexpr const wchar_t* kExperienceFolder = L"experience_improved_data";
std::wstring ExperienceFolder(const std::wstring& assetName);

}  // namespace asset
