// The settings dialog: the management center's address, port and asset (found by asking the
// center), the size limit of the experience data and the proxy; it validates and stores them and
// then records which packet interface version the center answers.
// User-interface thread, except the two workers: QueryAssetsThreadProc hands every change of the
// asset list and every message box to the user-interface thread, waiting for each, and the
// interface probe after a save posts its result. Both go through the window's id, never the
// dialog object, and stop when the dialog sets their stop flag (Cancel or close), so the dialog
// may close while a worker still waits for the center.
#pragma once

#include <atomic>
#include <memory>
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
  // Validates and stores everything; false (after its message box) at the first failed check or
  // write. The interface probe follows on a worker (StartInterfaceProbe).
  bool SaveSettings();
  // Probes the center's packet interface (`center` is "address:port"): "V3" on the first
  // answer of up to three tries, "V2" after three failures, empty when stopped. Worker thread.
  static std::wstring ProbeInterfaceVersion(const std::string& center, const std::atomic<bool>& stop);
  // The asset query; runs on a worker thread.
  static void QueryAssetsThreadProc(toolkit::HWND window, std::shared_ptr<std::atomic<bool>> stop,
                                    std::string addr, std::string port);

  // True while an asset query runs (tests wait for it).
  bool IsQuerying() const { return querying_; }
  // True while the interface probe after a save runs.
  bool IsProbing() const { return probing_; }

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
  void OpenTestProxy();
  void StartAssetQuery();
  void StartInterfaceProbe();
  void OnProbeDone(toolkit::WPARAM version);
  // Shows or ends the working state: the tip line's text and the buttons that start work.
  void SetWorking(const wchar_t* tipId);
  // Cancel or close while a worker runs: the worker is told to stop and the dialog may go.
  void StopWorker();
  bool WriteFailed();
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
  bool querying_ = false;  // an asset query runs
  bool probing_ = false;   // the interface probe after a save runs
  std::shared_ptr<std::atomic<bool>> stop_;  // the running worker's stop flag
};

}  // namespace ui
