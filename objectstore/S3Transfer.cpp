// One signed S3 request: URL and headers, body callbacks, progress with cancel and stall
// time-out, and the answer's classification.
#include "objectstore/S3Transfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "foundation/Sha256.h"
#include "foundation/StringUtil.h"
#include "objectstore/S3Xml.h"

namespace s3 {

namespace {

constexpr size_t kMaxReplyBody = 1 << 20;     // replies are small XML documents
constexpr long kUploadBufferBytes = 512 * 1024;
constexpr std::string_view kMetaPrefix = "x-amz-meta-";

using Clock = std::chrono::steady_clock;

struct Endpoint {
  std::string scheme;
  std::string hostPort;
};

// Only https: over any other scheme the signed requests and the data would go in clear.
bool ParseEndpoint(const std::string& text, Endpoint* out) {
  out->scheme = EndpointScheme(text, &out->hostPort);
  return out->scheme == "https";
}

// State the libcurl callbacks share during one transfer.
struct Transfer {
  const char* data = nullptr;
  int fd = -1;
  int64_t length = 0;
  int64_t position = 0;
  int readErrno = 0;
  bool readFailed = false;
  const TransferHandlers* handlers = nullptr;
  long stallMs = 0;
  Clock::time_point lastMove = Clock::now();
  curl_off_t lastBytes = -1;
  bool cancelled = false;
  bool stalled = false;
  S3Reply* reply = nullptr;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  const int64_t want = std::min<int64_t>(static_cast<int64_t>(size * count), t->length - t->position);
  if (want <= 0) return 0;
  size_t got = static_cast<size_t>(want);
  if (t->data != nullptr) {
    std::memcpy(buffer, t->data + t->position, got);
  } else {
    ssize_t n = 0;
    do {
      n = ::pread(t->fd, buffer, got, static_cast<off_t>(t->position));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {  // an error, or the file ended early (it shrank)
      t->readFailed = true;
      t->readErrno = n < 0 ? errno : 0;
      return CURL_READFUNC_ABORT;
    }
    got = static_cast<size_t>(n);
  }
  t->position += static_cast<int64_t>(got);
  if (t->handlers != nullptr && t->handlers->onDataSent) t->handlers->onDataSent(static_cast<int64_t>(got));
  return got;
}

// libcurl rewinds the body when it must send it again (a reused connection that died).
int SeekBody(void* userdata, curl_off_t offset, int origin) {
  auto* t = static_cast<Transfer*>(userdata);
  if (origin != SEEK_SET || offset < 0 || offset > t->length) return CURL_SEEKFUNC_CANTSEEK;
  t->position = offset;
  return CURL_SEEKFUNC_OK;
}

// Called often while bytes move and about once a second while none do.
int OnProgress(void* userdata, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(userdata);
  if (t->handlers != nullptr && t->handlers->onContinue && !t->handlers->onContinue()) {
    t->cancelled = true;
    return 1;
  }
  const Clock::time_point now = Clock::now();
  if (dlNow + ulNow != t->lastBytes) {
    t->lastBytes = dlNow + ulNow;
    t->lastMove = now;
  } else if (now - t->lastMove > std::chrono::milliseconds(t->stallMs)) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Keeps ETag and Content-Length of the final answer (a "100 Continue" comes first).
size_t OnHeader(char* buffer, size_t size, size_t count, void* userdata) {
  auto* reply = static_cast<S3Reply*>(userdata);
  const std::string line(buffer, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    reply->etag.clear();
    reply->metadata.clear();
    reply->contentLength = -1;
    return size * count;
  }
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  const std::string name = LowerAscii(line.substr(0, colon));
  const std::string value = Trim(line.substr(colon + 1));
  if (name == "etag") reply->etag = value;
  if (name.rfind(kMetaPrefix, 0) == 0) reply->metadata.emplace_back(name.substr(kMetaPrefix.size()), value);
  if (name == "content-length") {
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    reply->contentLength = (end != value.c_str() && *end == '\0' && n >= 0) ? n : -1;
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* userdata) {
  auto* reply = static_cast<S3Reply*>(userdata);
  const size_t bytes = size * count;
  if (reply->body.size() < kMaxReplyBody) {
    reply->body.append(data, std::min(bytes, kMaxReplyBody - reply->body.size()));
  }
  return bytes;
}

// "uploadId=x&partNumber=1" as sent: each name and value encoded, a bare name for an empty value.
std::string UrlQuery(const sigv4::NameValues& query) {
  std::string out;
  for (const auto& [name, value] : query) {
    if (!out.empty()) out.push_back('&');
    out += sigv4::UriEncode(name, false);
    if (!value.empty()) out += "=" + sigv4::UriEncode(value, false);
  }
  return out;
}

bool HasUploadBody(const S3Call& call) { return call.data != nullptr || call.fd >= 0; }

std::string PayloadHash(const S3Call& call) {
  if (HasUploadBody(call)) return sigv4::kUnsignedPayload;
  if (!call.text.empty()) return sha256::Hex(sha256::Digest(call.text));
  return sigv4::kEmptyPayloadHash;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The signed headers plus Authorization and Expect. Empty list when signing failed.
HeaderList SignedHeaders(const ClientConfig& config, const Credentials& credentials,
                         const S3Call& call, const Endpoint& endpoint) {
  const std::string amzDate = sigv4::AmzDate(std::time(nullptr));
  sigv4::Request request{call.method, sigv4::ObjectPath(call.bucket, call.key),
                         sigv4::CanonicalQuery(call.query),
                         {{"host", endpoint.hostPort}, {"x-amz-date", amzDate},
                          {"x-amz-content-sha256", PayloadHash(call)}},
                         PayloadHash(call)};
  if (!credentials.sessionToken.empty()) {
    request.headers.emplace_back("x-amz-security-token", credentials.sessionToken);
  }
  for (const auto& header : call.headers) request.headers.push_back(header);
  const sigv4::SignInput input{credentials.accessKeyId, credentials.secretAccessKey,
                               config.region.empty() ? "us-east-1" : config.region, "s3", amzDate};
  const std::string authorization = sigv4::Authorization(input, request);
  if (authorization.empty()) return HeaderList();
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  list = curl_slist_append(list, ("Authorization: " + authorization).c_str());
  // A body waits for "100 Continue", so a refused request (a bad signature) costs no upload.
  const bool expect = HasUploadBody(call) && call.length > 0;
  list = curl_slist_append(list, expect ? "Expect: 100-continue" : "Expect:");
  return HeaderList(list);
}

void SetMethodOptions(CURL* h, const S3Call& call, Transfer* t) {
  if (call.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (call.method == "DELETE") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
  } else if (call.method == "PUT") {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t->length));
  } else if (call.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->length));
  }
  if (call.method == "PUT" || call.method == "POST") {
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(h, CURLOPT_READDATA, t);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &SeekBody);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, t);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  }
}

void SetOptions(CURL* h, const std::string& url, const ClientConfig& config, curl_slist* headers,
                Transfer* t, char* errorText) {
  // The store carries the center's private certificate: [ControlSetting] CenterCaFile is
  // trusted for it, as for the center itself.
  http::SetCommonOptions(h, url, 0, http::Trust::Center);
  // No overall limit (a large part may take long): OnProgress ends a request that stalls.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, config.connectTimeoutMs);
  http::SetNoProxy(h);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, t->reply);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, t->reply);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
}

std::string Describe(const S3Call& call) {
  std::string what = call.method + " " + call.bucket + "/" + call.key;
  const std::string query = UrlQuery(call.query);
  return query.empty() ? what : what + "?" + query;
}

// The outcome of a finished curl_easy_perform.
bool Classify(CURL* h, CURLcode rc, const Transfer& t, const char* errorText, const S3Call& call,
              S3Reply* reply, S3Error* error) {
  if (t.cancelled) {
    FailCall(call, ErrorKind::Cancelled, 0, "", "cancelled", error);
    return false;
  }
  if (t.stalled) {
    FailCall(call, ErrorKind::Transport, 0, "",
             "no data sent or received for " + std::to_string(t.stallMs) + " ms", error);
    return false;
  }
  if (t.readFailed) {
    FailCall(call, ErrorKind::LocalFile, 0, "",
             "reading the body at offset " + std::to_string(t.position) + " failed: " +
                 (t.readErrno != 0 ? std::strerror(t.readErrno) : "the file ended early"),
             error);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  reply->status = status;
  const std::string code = xml::ElementText(reply->body, "Code");
  if (rc != CURLE_OK && (status < 300 || code.empty())) {
    const std::string detail = *errorText != '\0' ? errorText : curl_easy_strerror(rc);
    FailCall(call, ErrorKind::Transport, status, "", detail, error);
    return false;
  }
  if (status >= 200 && status < 300) return true;
  std::string message = xml::ElementText(reply->body, "Message");
  FailCall(call, ErrorKind::Store, status, code.empty() && status == 404 ? "NotFound" : code, message,
           error);
  return false;
}

}  // namespace

void FailCall(const S3Call& call, ErrorKind kind, long status, const std::string& code,
              const std::string& message, S3Error* error) {
  if (error != nullptr) *error = S3Error{kind, status, code, message};
  const LogLevel level = kind == ErrorKind::Cancelled || (status != 0 && status == call.expectedFailureStatus)
                             ? LogLevel::Trace
                             : LogLevel::Error;
  Logger::WriteA(level, "object store %s failed: HTTP %d %s %s", Describe(call),
                 static_cast<int>(status), code, message);
}

bool PerformCall(const ClientConfig& config, const Credentials& credentials, const S3Call& call,
                 S3Reply* reply, S3Error* error) {
  *reply = S3Reply();
  Endpoint endpoint;
  if (!ParseEndpoint(config.endpoint, &endpoint)) {
    FailCall(call, ErrorKind::Transport, 0, "",
             "unusable endpoint [" + config.endpoint + "]: only https is used", error);
    return false;
  }
  HeaderList headers = SignedHeaders(config, credentials, call, endpoint);
  // A fresh handle for every call, run through the thread's kept connections of the center scope.
  http::EasyHandle handle(http::Trust::Center);
  CURL* h = handle.get();
  if (!headers || h == nullptr) {
    FailCall(call, ErrorKind::Transport, 0, "", "signing or handle setup failed", error);
    return false;
  }
  Transfer t;
  t.data = HasUploadBody(call) ? call.data : (call.text.empty() ? nullptr : call.text.data());
  t.fd = call.fd;
  t.length = HasUploadBody(call) ? call.length : static_cast<int64_t>(call.text.size());
  t.handlers = call.handlers;
  t.stallMs = config.requestTimeoutMs;
  t.reply = reply;
  const std::string query = UrlQuery(call.query);
  const std::string url = endpoint.scheme + "://" + endpoint.hostPort +
                          sigv4::ObjectPath(call.bucket, call.key) + (query.empty() ? "" : "?" + query);
  char errorText[CURL_ERROR_SIZE + 1] = {};
  SetOptions(h, url, config, headers.get(), &t, errorText);
  SetMethodOptions(h, call, &t);
  const CURLcode rc = handle.Run();
  return Classify(h, rc, t, errorText, call, reply, error);
}

}  // namespace s3
