// The settings dialog's placeholders and asset entries; see SettingDlgTexts.h.
#include "ui/SettingDlgTexts.h"

namespace ui {

void PlaceholderTextsFor(int language, std::wstring& addr, std::wstring& port) {
  switch (language) {
    case 2052:
      addr = L"请输入管理中心的IP地址或域名";
      port = L"请输入服务接入端口";
      break;
    case 1028:
      addr = L"請輸入管理中心的IP地址或功能變數名稱";
      port = L"請輸入服務接入埠";
      break;
    case 1033:
      addr = L"Please enter the IP address or domain name of the management center";
      port = L"Please enter the service access port";
      break;
    default:
      break;
  }
}

int CenterFieldMaxChars(const std::wstring& name) {
  return name == L"ControlPortEdit" ? kPortMaxChars : kAddrMaxChars;
}

void ShowPlaceholder(toolkit::CEditUI& edit, const wchar_t* textId) {
  edit.SetMaxChar(0);
  edit.SetResourceText(true);
  edit.SetText(textId);
  edit.SetTextColor(kPlaceholderColor);
}

void ShowValue(toolkit::CEditUI& edit, const std::wstring& text) {
  edit.SetResourceText(false);  // a typed value is never looked up as a text id
  edit.SetMaxChar(CenterFieldMaxChars(edit.GetName()));
  edit.SetText(text);
  edit.SetTextColor(kValueColor);
}

std::wstring AssetEntryText(const std::wstring& oid, const std::wstring& id) {
  return L"Oid:" + oid + L" Id:" + id;
}

bool ParseAssetEntry(const std::wstring& text, std::wstring& oid, std::wstring& id) {
  const size_t sep = text.find(L" Id:");
  if (text.rfind(L"Oid:", 0) != 0 || sep == std::wstring::npos || sep < 4) return false;
  oid = text.substr(4, sep - 4);
  id = text.substr(sep + 4);
  return true;
}

}  // namespace ui
