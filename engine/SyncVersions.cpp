// Task 0: the platform version, the products of the asset and the experience item.
#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "engine/ExperienceFiles.h"
#include "engine/Json.h"
#include "engine/MessageBoxHook.h"
#include "engine/TaskFrame.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"

void CLogic::SyncVersions() {
  TaskFrame frame(*this, TaskType::SyncData);
  const int64_t maxMiB = asset::MaxDataSizeMiB();
  if (asset::Oid().empty() || asset::Id().empty() || maxMiB == 0) {
    SendEvent(LogicEvent::SyncFailed, 0);
    return;
  }
  // An Oid or Id that cannot be a section or folder name is refused like a missing one (logged).
  const std::optional<std::wstring> assetName = asset::AssetName();
  if (!assetName) {
    SendEvent(LogicEvent::SyncFailed, 0);
    return;
  }
  platformVersion = GetUpdatePlatVersion();
  if (platformVersion == "ERROR") {
    engine::ShowMsgDlg(nullptr, engine::kMsgDlgError, L"ids_interface_error", L"ids_get_down_version_failed");
    return;
  }
  if (platformVersion.empty() && HttpClient::LastFailure() == HttpFailure::Certificate) {
    // Every request to the center would be refused alike: say why, the way an interface error
    // is said, instead of "try again".
    engine::ShowMsgDlg(nullptr, engine::kMsgDlgError, L"ids_synchronization_failure", L"ids_center_certificate_refused");
    return;
  }
  asset::WritePlatformVersion(platformVersion);
  const bool flag = ListProducts(*assetName);
  if (GetUserExperiencePlanFlag()) AddExperienceItem(*assetName, maxMiB);
  SendEvent(LogicEvent::SyncFinished, flag ? 1 : 0);
}

namespace {

std::string VersionFromSuccess(const std::string& reply) {
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) {
    Logger::WriteA(LogLevel::Error, " GetUpdatePlatVersion : http get successed , but josn string foramt error.");
    return std::string();
  }
  auto version = json::StringMember(doc, "version");
  if (!version) {
    Logger::WriteA(LogLevel::Error,
                   "GetUpdatePlatVersion :  http get successed , but josn string foramt error : josn string do not exist version member.");
    return std::string();
  }
  return *version;
}

std::string VersionFromFailure(const std::string& reply) {
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) {
    Logger::WriteA(LogLevel::Error, " GetUpdatePlatVersion : http get error ,and josn string foramt error.");
    return std::string();
  }
  const rapidjson::Value* code = json::Member(doc, "code");
  if (code == nullptr) {
    Logger::WriteA(LogLevel::Error,
                   "GetUpdatePlatVersion :  http get error , but josn string foramt error : josn string do not exist version member.");
    return std::string();
  }
  if (code->IsInt() && code->GetInt() == 9) {
    Logger::WriteA(LogLevel::Trace, "GetUpdatePlatVersion : http get error : code : 9 ");
    return std::string();
  }
  Logger::WriteA(LogLevel::Trace, "GetUpdatePlatVersion : http get error : code != 9 ");
  return "ERROR";
}

}  // namespace

std::string CLogic::GetUpdatePlatVersion() {
  interfaceVersion = center::InterfaceVersionOrDefault(asset::InterfaceVersionSetting());
  std::string reply;
  const bool ok = center::Post(center::PlatformVersionUrl(asset::CenterAddress(), interfaceVersion), &reply, false, "");
  return ok ? VersionFromSuccess(reply) : VersionFromFailure(reply);
}

bool CLogic::GetUserExperiencePlanFlag() {
  const std::string url = center::PlanFlagUrl(asset::CenterAddress(), platform::WideToAnsi(asset::Oid()),
                                              platform::WideToAnsi(asset::Id()));
  std::string reply;
  if (!center::Get(url, &reply, false)) {
    Logger::WriteA(LogLevel::Error, "GetUserExperiencePlanFlag failed ... : [%s]", reply);
    return false;
  }
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) return false;
  const rapidjson::Value* v = json::ObjectMember(doc, "meta");
  for (const char* name : {"item_object", "items", "details"}) {
    if (v == nullptr) return false;
    v = json::ObjectMember(*v, name);
  }
  if (v == nullptr) return false;
  const rapidjson::Value* enable = json::Member(*v, "enable");
  return enable != nullptr && enable->IsTrue();
}

void CLogic::AddExperienceItem(const std::wstring& assetName, int64_t maxMiB) {
  asset::RemoveExperienceEntry(assetName);
  DataItem item;
  item.state = DataItemState::Pending;
  const std::wstring folder = asset::ExperienceFolder(assetName);
  if (FolderExists(folder)) {
    const std::vector<std::wstring> files = ListExperienceFiles(folder);
    const int64_t sum = ExperienceFilesSize(files);
    if (sum >= maxMiB * 1048576) {
      item.state = DataItemState::NotNeeded;
      item.totalBytes = sum;
    }
  }
  item.name = kExperienceItemName;
  item.key = kExperienceItemName;
  item.version = L"-";
  items.push_back(item);
  asset::WriteAssetValue(assetName, kExperienceItemName, L"-");
  SendEvent(LogicEvent::ExperienceItemAdded, items.size() - 1);
}
