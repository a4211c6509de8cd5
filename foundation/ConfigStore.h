// ConfigStore: the process's one settings object over data/inst/Config.ini below
// the executable's folder. It keeps the proxy record, the patch-filter values
// (PatchFilter.cpp) and the management center's Addr, Port, Oid and Id in memory; every other
// setting is read from or written to the file key by key through the profile stand-in
// (platform/Profile.h), so a value written anywhere is seen by the next read.
//
// Threads: the store is created on the main thread before other threads start. The fields are
// not guarded (they change only in the modal settings dialogs, while no task runs); each file
// access is atomic under the profile stand-in's lock.
// Failures: a missing, unreadable or damaged file gives the defaults and one log line at load;
// a write that fails is logged at Error (by the profile stand-in) and returned as false; a
// name or value that would break the file is refused. Nothing throws.
// Secrets: the proxy password is kept scrambled in the file ([ProxySetting] Pwd, XOR with an
// 8-byte key made at random on the first save and kept as [ProxySetting] PwdKey) and is never
// logged.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ProxySettings.h"

using ScrambleKey = std::array<uint8_t, 8>;

// Stored form of a password: its UTF-8 bytes XORed with key[i % 8], as lowercase hex pairs.
std::wstring ScrambleSetting(std::wstring_view password, const ScrambleKey& key);
// The UTF-8 password from its stored form: pairs read as hex (a
// pair that is not hex counts as 0, a last odd character is ignored, at most 1024 bytes), up to
// the first zero byte.
std::string UnscrambleSetting(std::wstring_view stored, const ScrambleKey& key);

// Nullable text for the profile writes: std::nullopt is the profile functions' null.
using OptText = std::optional<std::wstring_view>;

class ConfigStore {
 public:
  ProxySettings proxy;
  std::wstring iniPath;
  std::wstring leakOSNotSelected;
  std::wstring leakLauge;
  std::wstring leakType;
  std::wstring leakLevel;
  std::wstring leakDate;
  std::wstring beginDate;
  std::wstring endDate;
  std::wstring addr;
  std::wstring port;
  std::wstring oid;
  std::wstring id;

  // The process's store, created and loaded from GetModuleRelativePath("data/inst/Config.ini")
  // on the first call, never destroyed.
  static ConfigStore& Instance();
  // Tests build a store of their own and Load it from a temporary path.
  ConfigStore() = default;

  // Empty path: nothing. Else remembers the path, creates its folder when the file is missing
  // (not the file) and loads every field.
  void Load(const std::wstring& path);
  void LoadAll();

  // The record becomes ConfigStore::proxy, then [ProxySetting] Type, Server, Port, User, PwdKey
  // (when none is stored yet), Pwd (scrambled), Domain are written. False when a write failed.
  bool SaveProxy(ProxySettings settings);

  // One profile write on iniPath: a null value deletes the key, a null key the section.
  bool WriteValue(std::wstring_view section, OptText key, OptText value);
  // One profile read on iniPath, for the keys that have no field or getter of their own.
  std::wstring ReadValue(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue = {}) const;
  int32_t ReadInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue) const;

  std::wstring GetVersionValue(std::wstring_view section, std::wstring_view key) const;
  // Names of the section's entries holding "=", in file order, each followed by ";".
  std::wstring GetSectionKeys(std::wstring_view section) const;
  // [checkparam] pairs into `params` (a key already there keeps its value). Always true.
  bool ReadCheckParams(std::map<std::wstring, std::wstring>& params) const;
  // [TheMaxDateSize] MaxSize in MiB; absent, empty or not a number: 0.
  int64_t GetMaxDataSize() const;
  bool SetMaxDataSize(std::wstring_view value);

  bool SetUploadMark(std::wstring_view partition, std::wstring_view offset, std::wstring_view name);
  std::wstring GetUploadPartition(std::wstring_view name) const;
  std::wstring GetUploadOffset(std::wstring_view name) const;
  bool SetDownloadMark(std::wstring_view partition, std::wstring_view offset, std::wstring_view name);
  std::wstring GetDownloadPartition(std::wstring_view name) const;
  std::wstring GetDownloadOffset(std::wstring_view name) const;
  // Deletes key ids_e_i_data of the asset section.
  bool RemoveExperienceDataEntry(std::wstring_view section);

  bool SetLanguage(int language);
  int GetLanguage() const;  // -1: not chosen yet

  // addr ":" port, from the fields.
  std::wstring GetCenterAddress() const;
  // Writes [ControlSetting] Addr, Port, Oid, Id, then assigns the four fields.
  bool SaveCenter(std::wstring_view addr, std::wstring_view port, std::wstring_view oid, std::wstring_view id);
  // [ControlSetting] CenterCaFile: the PEM file of the CA that the management center's and its
  // object store's certificates are checked against; a relative path is relative to the
  // executable's folder. Empty when not set.
  std::wstring GetCenterCaFile() const;

  // Keys that other modules read, with their defaults.
  std::wstring GetUploadCloudAddr() const;  // [ControlSetting] UploadCloudAddr
  std::wstring GetUploadCloudPort() const;  // [ControlSetting] UploadCloudPort
  std::wstring GetS3Addr() const;           // [ControlSetting] S3Addr
  std::wstring GetS3Port() const;           // [ControlSetting] S3Port
  int GetLogLevel() const;                  // [log] level, default 2, clamped to 0..3
  std::wstring GetTopicName() const;        // [Topic] Name, default ty_kestrane_improvement_plan_pack
  std::wstring GetConsumerGroupName() const;  // [ConsumerGroup] Name, default offline_tool
  std::wstring GetInterfaceVer() const;     // [TesselInterfaceVer] InterfaceVer
  bool SetInterfaceVer(std::wstring_view value);
  std::wstring GetPlatformVer() const;      // [TesselPlatformVer] PlatformVer
  bool SetPlatformVer(std::wstring_view value);
  std::wstring GetTesselVer() const;        // [TesselVer] Ver
  std::wstring GetTargetVer() const;        // [CustomizedVersion] TargetVer
  std::wstring GetCheckAddr() const;        // [Test] CheckAddr

  // Patch filter (PatchFilter.cpp).
  bool MatchLeakSetting(std::wstring_view key, std::wstring_view value) const;
  bool IsLeakOSNotSelected(std::wstring_view osId) const;  // true: excluded
  bool MatchLeakType(std::wstring_view value) const;
  bool MatchLeakLauge(std::wstring_view value) const;
  bool MatchLeakLevel(std::wstring_view value) const;
  bool MatchLeakDate(std::wstring_view date) const;
  std::wstring GetEndMonth() const;
  bool SetLeakSetting(std::wstring_view key, OptText value);
  bool SaveLeakDates(OptText leakDate, OptText beginDate, OptText endDate);

 private:
  void LoadProxy();
  void LoadLeakSettings();  // PatchFilter.cpp
  std::optional<ScrambleKey> ReadScrambleKey() const;
};
