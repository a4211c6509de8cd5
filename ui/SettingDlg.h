// The settings dialog: the management center's address, port and asset (found by asking the
// center), the size limit of the experience data and the proxy; it validates and stores them and
// then records which packet interface version the center answers.
// User-interface thread, except QueryAssetsThreadProc, which runs on its own worker and hands
// every change of the asset list and every message box to the user-interface thread, waiting
// for each.
#pragma once

#include <string>

#include "foundation/ProxySettings.h"
#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"
#include "ui/WindowMessages.h"

namespace ui {

// Copies a proxy record: Type and Port, then the four texts.
void CopyProxySettings(ProxySettings& destination, const ProxySettings& source);

class SettingDlg : public DialogBase {
 public:
  SettingDlg() = default;

  // True for a decimal text of the digits 0-9 only (leading zeros allowed) from 0 to 65535.
  static bool IsValidPort(const std::wstring& text);
  // The address and port placeholders of the current language; other languages leave both.
  static void GetPlaceholderTexts(std::wstring& addr, std::wstring& port);
  // Reads the proxy controls into `proxy`; false (after its message box) when they are invalid.
  bool ReadProxySettings(ProxySettings& proxy);
  // Validates and stores everything; false (after its message box) at the first failed check.
  bool SaveSettings();
  // Probes the center's packet interface and stores "V3" or "V2".
  void GetTesselVersion();
  // The asset query; runs on a worker thread.
  static void QueryAssetsThreadProc(SettingDlg* dialog, std::string addr, std::string port);

  // True while an asset query runs (tests wait for it).
  bool IsQuerying() const { return querying_; }

  // The asset list, as the query changes it (user-interface thread only).
  void ClearAssets();
  void AddAsset(const std::wstring& oid, const std::wstring& id);
  void FinishAssets(bool found);

 protected:
  std::wstring GetSkinFile() override { return L"UISettingDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  const toolkit::NotifyMap& GetMessageMap() const override;
  toolkit::LRESULT OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                       bool& handled) override;

  void OnSetFocus(toolkit::TNotifyUI& msg);
  void OnKillFocus(toolkit::TNotifyUI& msg);
  void OnSelectChanged(toolkit::TNotifyUI& msg);
  void OnTextChanged(toolkit::TNotifyUI& msg);

 private:
  void InitProxy();
  void SetCustomGroupEnabled(bool enabled, const wchar_t* kindImage);
  void UpdateSearchButton();
  void SetQueryButtonsEnabled(bool enabled);
  void OpenTestProxy();
  void StartAssetQuery();
  bool SaveCenterFields();
  bool SaveAsset();
  bool SaveMaxSize();
  void ShowError(const wchar_t* detailId);
  bool IsPlaceholder(const std::wstring& text) const;
  toolkit::CEditUI* Edit(const wchar_t* name);
  toolkit::COptionUI* Option(const wchar_t* name);

  toolkit::CComboUI* assetsCombo_ = nullptr;
  toolkit::CButtonUI* saveButton_ = nullptr;
  toolkit::CButtonUI* cancelButton_ = nullptr;
  toolkit::CButtonUI* closeButton_ = nullptr;
  toolkit::CButtonUI* searchButton_ = nullptr;
  bool querying_ = false;  // an asset query runs: the dialog may not close
};

}  // namespace ui
