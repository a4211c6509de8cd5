// The settings dialog's placeholders and colours: the address and port fields show a text id
// while they are empty and are recognised by the literal text of the current language.
// User-interface thread only (the helpers change controls).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

inline constexpr const wchar_t* kAddrPlaceholderId = L"ids_enter_ip_or_domain_name";
inline constexpr const wchar_t* kPortPlaceholderId = L"ids_enter_server_port";
inline constexpr toolkit::Color kPlaceholderColor = 0xFFD9D9D9;
inline constexpr toolkit::Color kValueColor = 0xFF000000;
inline constexpr toolkit::Color kComboIdleColor = 0xFFF9F9F9;
inline constexpr toolkit::Color kComboFoundColor = 0xFFFFFFFF;

// The literal address and port placeholders of a language (2052, 1028, 1033); another language
// leaves both outputs as they are.
void PlaceholderTextsFor(int language, std::wstring& addr, std::wstring& port);

// Longest text the user may type into the address and port fields (as the layout gives them).
inline constexpr int kAddrMaxChars = 255;
inline constexpr int kPortMaxChars = 5;
// The typing limit of the address or port field `name`.
int CenterFieldMaxChars(const std::wstring& name);

// The field shows the placeholder text id, in grey (the id is longer than the port's limit, so
// the limit is lifted while the placeholder shows).
void ShowPlaceholder(toolkit::CEditUI& edit, const wchar_t* textId);
// The field shows `text` as it stands, in black, with its typing limit back.
void ShowValue(toolkit::CEditUI& edit, const std::wstring& text);

// An asset's entry in the list, "Oid:" oid " Id:" id, and its parts back; false when the text is
// no such entry.
std::wstring AssetEntryText(const std::wstring& oid, const std::wstring& id);
bool ParseAssetEntry(const std::wstring& text, std::wstring& oid, std::wstring& id);

// The experience-data size limit in MiB: digits only, with blanks around them allowed, from
// 100 to 102400; anything else (a sign, a point, an exponent, an empty text) gives nothing.
inline constexpr int64_t kMinDataSizeMiB = 100;
inline constexpr int64_t kMaxDataSizeMiB = 102400;
std::optional<int64_t> ParseMaxSize(const std::wstring& text);

// The line under the asset row: the hint while idle, a working text while a worker runs.
inline constexpr const wchar_t* kQueryTipLabel = L"QueryTipLabel";
inline constexpr const wchar_t* kIdleTipId = L"ids_enter_ip_port_check_mark";
inline constexpr const wchar_t* kQueryingTipId = L"ids_querying_center_please_wait";
inline constexpr const wchar_t* kProbingTipId = L"ids_saving_center_please_wait";

}  // namespace ui
