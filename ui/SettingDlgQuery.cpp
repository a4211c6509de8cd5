// Settings dialog: the asset query. The worker asks the center for its organisations and each
// organisation's assets; every change of the asset list and every message box is carried to the
// user-interface thread, and the worker waits for it, so the user sees the query's steps in order.
// QueryAssetsThreadProc runs on the worker; the list helpers on the user-interface thread.
#include <optional>
#include <string>

#include "engine/Json.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "platform/Text.h"
#include "ui/MsgDlg.h"
#include "ui/SettingDlg.h"
#include "ui/SettingDlgTexts.h"

namespace ui {
namespace {

// The request URLs must fit 260 bytes with their terminator.
constexpr size_t kMaxUrlBytes = 259;

std::optional<std::string> QueryUrl(const std::string& url) {
  if (url.size() > kMaxUrlBytes) {
    Logger::WriteA(LogLevel::Error, "asset query refused: URL longer than %d bytes: %s",
                   static_cast<int>(kMaxUrlBytes), url.substr(0, 80));
    return std::nullopt;
  }
  return url;
}

// An organisation id becomes one segment of a URL path: a usable name without query, fragment,
// escape or blank characters.
bool IsUsableOrgId(const std::string& org) {
  if (!IsSafePathComponent(platform::Utf8ToWide(org))) return false;
  return org.find_first_of("?#% ") == std::string::npos;
}

// An asset is listed only when its ids can name its folder and read back from its entry.
bool IsUsableAsset(const std::wstring& oid, const std::wstring& id) {
  return IsSafePathComponent(oid) && IsSafePathComponent(id) && oid.find(L" Id:") == std::wstring::npos;
}

struct QueryState {
  SettingDlg* dialog;
  toolkit::HWND window;
  std::string base;       // "https://addr:port"
  std::string lastReply;  // the last reply received, for the failure log line
  int added = 0;
};

void Box(const QueryState& q, const wchar_t* message, const wchar_t* detail) {
  ShowMsgDlg(q.window, MsgDlgType::Error, message, detail);
}

}  // namespace

void SettingDlg::ClearAssets() {
  if (assetsCombo_ == nullptr) return;
  while (assetsCombo_->GetCount() > 1) assetsCombo_->RemoveAt(assetsCombo_->GetCount() - 1);
  assetsCombo_->SelectItem(0, false);
}

void SettingDlg::AddAsset(const std::wstring& oid, const std::wstring& id) {
  if (assetsCombo_ == nullptr) return;
  auto* item = new toolkit::CListLabelElementUI();
  item->SetText(AssetEntryText(oid, id));  // plain text, never a text id
  assetsCombo_->Add(item);
}

void SettingDlg::FinishAssets(bool found) {
  if (assetsCombo_ == nullptr) return;
  assetsCombo_->SelectItem(found ? 1 : 0, false);
  assetsCombo_->SetEnabled(found);
  assetsCombo_->SetBkColor(found ? kComboFoundColor : kComboIdleColor);
}

namespace {

// The assets of one organisation, appended to the list in order.
void QueryOrganisation(QueryState& q, const std::string& org) {
  const std::optional<std::string> url = QueryUrl(q.base + "/asset/v1/org/" + org + "/assets");
  std::string reply;
  if (!url || !HttpClient::Instance().Get(url->c_str(), &reply, false, http::Trust::Center)) {
    if (q.added == 0) Box(q, L"ids_net_error", L"ids_check_net_connect");
    return;
  }
  q.lastReply = reply;
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) return;
  const rapidjson::Value* assets = json::ArrayMember(doc, "assets");
  if (assets == nullptr) return;
  for (const rapidjson::Value& asset : assets->GetArray()) {
    const std::optional<std::string> oid = json::StringMember(asset, "oid");
    const std::optional<std::string> id = json::StringMember(asset, "id");
    const std::wstring oidText = oid ? platform::Utf8ToWide(*oid) : L"";
    const std::wstring idText = id ? platform::Utf8ToWide(*id) : L"";
    if (!oid || !id || !IsUsableAsset(oidText, idText)) {
      Logger::WriteA(LogLevel::Error, "asset skipped: oid or id missing or not a usable name, org %s: %s", org,
                     json::Write(asset).substr(0, 200));
      continue;
    }
    SettingDlg* dialog = q.dialog;
    toolkit::RunOnUiThread([&] { dialog->AddAsset(oidText, idText); });
    ++q.added;
  }
}

}  // namespace

void SettingDlg::QueryAssetsThreadProc(SettingDlg* dialog, std::string addr, std::string port) {
  QueryState q{dialog, dialog->GetHWND(), "https://" + addr + ":" + port, {}, 0};
  toolkit::RunOnUiThread([dialog] { dialog->ClearAssets(); });
  const std::optional<std::string> url = QueryUrl(q.base + "/org/v1/orgs:filter-filter");
  std::string reply;
  if (!url || !HttpClient::Instance().Get(url->c_str(), &reply, false, http::Trust::Center)) {
    Box(q, L"ids_get_oid_id_failed", L"ids_check_server_port");
  } else {
    q.lastReply = reply;
    rapidjson::Document doc;
    const rapidjson::Value* orgs = json::Parse(reply, doc) ? json::ArrayMember(doc, "orgs") : nullptr;
    if (orgs != nullptr) {
      for (const rapidjson::Value& org : orgs->GetArray()) {
        const std::optional<std::string> orgId = json::AsString(org);
        if (!orgId || !IsUsableOrgId(*orgId)) {
          Logger::WriteA(LogLevel::Error, "organisation skipped: not a usable id: %s", json::Write(org).substr(0, 200));
          continue;
        }
        QueryOrganisation(q, *orgId);
      }
    }
    if (q.added == 0) {
      Box(q, L"ids_interface_error", L"ids_please_try_again");
      Logger::WriteA(LogLevel::Error, "get oid failed, control return:%s", q.lastReply);
    }
    toolkit::RunOnUiThread([&] { dialog->FinishAssets(q.added > 0); });
  }
  toolkit::SendMessage(q.window, WM_ASSET_QUERY_DONE, WM_ASSET_QUERY_DONE, 0);
}

}  // namespace ui
