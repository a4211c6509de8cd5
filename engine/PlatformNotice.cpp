// The once-per-run boxes about the upgrade platform; see PlatformNotice.h.
#include "engine/PlatformNotice.h"

#include <atomic>

#include "engine/MessageBoxHook.h"
#include "engine/PlatformSigner.h"

namespace engine {
namespace {

std::atomic<bool> g_credentialsShown{false};
std::atomic<bool> g_certificateShown{false};

}  // namespace

bool NoticeMissingPlatformCredentials() {
  const signer::PlatformCredentials credentials = signer::ReadPlatformCredentials();
  const bool noAppId = credentials.appId.empty(), noSignKey = credentials.signKey.empty();
  if (!noAppId && !noSignKey) return true;
  if (!g_credentialsShown.exchange(true)) {
    const wchar_t* detail = noAppId && noSignKey ? L"ids_platform_credentials_missing"
                            : noAppId            ? L"ids_platform_appid_missing"
                                                 : L"ids_platform_signkey_missing";
    ShowMsgDlg(nullptr, kMsgDlgError, L"ids_check_failed", detail);
  }
  return false;
}

void NoticePlatformCertificateRefused() {
  if (!g_certificateShown.exchange(true)) {
    ShowMsgDlg(nullptr, kMsgDlgError, L"ids_check_failed", L"ids_platform_certificate_refused");
  }
}

void ResetPlatformNoticesForTesting() {
  g_credentialsShown.store(false);
  g_certificateShown.store(false);
}

}  // namespace engine
