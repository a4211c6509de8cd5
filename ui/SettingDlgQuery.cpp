// Settings dialog: the asset query. The worker asks the center for its organisations and each
// organisation's assets; every change of the asset list and every message box is carried to the
// user-interface thread, and the worker waits for it, so the user sees the query's steps in order.
// The worker finds the dialog through its window id each time and does nothing more once its stop
// flag is set (the dialog sets it, on the user-interface thread, when it closes).
// QueryAssetsThreadProc runs on the worker; the list helpers on the user-interface thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "engine/CenterApi.h"
#include "engine/Json.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "platform/Text.h"
#include "toolkit/WindowRegistry.h"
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
  toolkit::HWND window;
  std::shared_ptr<std::atomic<bool>> stop;
  std::string addr, port;
  std::string lastReply;  // the last reply received, for the failure log line
  int added = 0;
  bool Stopped() const { return stop->load(); }
};

// Runs `change` on the user-interface thread with the dialog, unless it has been told to stop
// or is gone; the worker waits until it has run.
template <typename F>
void WithDialog(const QueryState& q, F change) {
  toolkit::RunOnUiThread([&] {
    if (q.Stopped()) return;
    if (auto* dialog = dynamic_cast<SettingDlg*>(toolkit::WindowRegistry::Lookup(q.window))) change(*dialog);
  });
}

// The detail of a failed request's box: a refused certificate is said as such, whatever else
// the box would suggest. Read right after the request.
const wchar_t* FailureDetail(const wchar_t* otherwise) {
  return HttpClient::LastFailure() == HttpFailure::Certificate ? L"ids_center_certificate_refused" : otherwise;
}

void Box(const QueryState& q, const wchar_t* message, const wchar_t* detail) {
  WithDialog(q, [&](SettingDlg& dialog) { ShowMsgDlg(dialog.GetHWND(), MsgDlgType::Error, message, detail); });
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
  if (q.Stopped()) return;
  const std::optional<std::string> url = QueryUrl(center::AssetsUrl(q.addr, q.port, org));
  std::string reply;
  if (!url || !HttpClient::Instance().Get(url->c_str(), &reply, false, http::Trust::Center)) {
    if (q.added == 0) Box(q, L"ids_net_error", FailureDetail(L"ids_check_net_connect"));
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
    WithDialog(q, [&](SettingDlg& dialog) { dialog.AddAsset(oidText, idText); });
    ++q.added;
  }
}

}  // namespace

void SettingDlg::QueryAssetsThreadProc(toolkit::HWND window, std::shared_ptr<std::atomic<bool>> stop,
                                       std::string addr, std::string port) {
  QueryState q{window, std::move(stop), std::move(addr), std::move(port), {}, 0};
  const HttpClient::CancelScope cancel(q.stop.get());  // a close ends the running request
  WithDialog(q, [](SettingDlg& dialog) { dialog.ClearAssets(); });
  const std::optional<std::string> url = QueryUrl(center::OrganisationsUrl(q.addr, q.port));
  std::string reply;
  if (!url || !HttpClient::Instance().Get(url->c_str(), &reply, false, http::Trust::Center)) {
    Box(q, L"ids_get_oid_id_failed", FailureDetail(L"ids_check_server_port"));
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
    if (q.added == 0 && !q.Stopped()) {
      Box(q, L"ids_interface_error", L"ids_please_try_again");
      Logger::WriteA(LogLevel::Error, "get oid failed, control return:%s", q.lastReply);
    }
    WithDialog(q, [&](SettingDlg& dialog) { dialog.FinishAssets(q.added > 0); });
  }
  if (q.Stopped()) Logger::Write(LogLevel::Trace, L"asset query stopped: the settings dialog was closed");
  toolkit::SendMessage(q.window, WM_ASSET_QUERY_DONE, WM_ASSET_QUERY_DONE, 0);
}

}  // namespace ui
