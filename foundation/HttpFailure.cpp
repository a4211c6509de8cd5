// The calling thread's request state beside the transfers: the cause of its last failure (in the
// terms a person is told) and its cancel source. Both are per thread; any thread.
#include <curl/curl.h>

#include <cerrno>
#include <string>

#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"

namespace {

HttpFailure& LastFailureSlot() {
  thread_local HttpFailure failure = HttpFailure::None;
  return failure;
}

const std::atomic<bool>*& CancelSlot() {
  thread_local const std::atomic<bool>* source = nullptr;
  return source;
}

// The host of the transfer's URL (after redirects), or "" when it cannot be read.
std::string TransferHost(CURL* handle) {
  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || effective == nullptr) return "";
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return "";
  std::string host;
  char* part = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, effective, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  return host;
}

}  // namespace

HttpFailure HttpClient::LastFailure() { return LastFailureSlot(); }

HttpClient::CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(CancelSlot()) {
  CancelSlot() = flag;
}

HttpClient::CancelScope::~CancelScope() { CancelSlot() = previous_; }

const std::atomic<bool>* HttpClient::CancelSource() { return CancelSlot(); }

bool HttpClient::CancelRequested() {
  const std::atomic<bool>* source = CancelSlot();
  return source != nullptr && source->load();
}

namespace http {

HttpFailure FailureOf(CURLcode rc, int writeErrno) {
  switch (rc) {
    case CURLE_OK:
      return HttpFailure::None;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return HttpFailure::Certificate;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::Cancelled;  // our hooks abort only for a cancel
    default:
      break;
  }
  if (writeErrno == ENOSPC || writeErrno == EDQUOT) return HttpFailure::NoSpace;
  return HttpFailure::Other;
}

std::string FailureNote(CURL* handle, HttpFailure failure, const char* errorText) {
  switch (failure) {
    case HttpFailure::Certificate: {
      std::string note = ", the certificate of host " + TransferHost(handle) + " was refused";
      if (errorText != nullptr && *errorText != '\0') note += std::string(" (") + errorText + ")";
      return note;
    }
    case HttpFailure::NoSpace:
      return ", no space left on the device";
    case HttpFailure::Cancelled:
      return ", cancelled";
    default:
      return "";
  }
}

void SetLastFailure(HttpFailure failure) { LastFailureSlot() = failure; }

}  // namespace http
