// The S3 calls the uploader makes, each one signed request through PerformCall, and the parse of
// the store's address.
#include "objectstore/S3Client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "objectstore/S3Transfer.h"
#include "objectstore/S3Xml.h"

namespace s3 {

namespace {

// Closes a file descriptor when the scope ends.
struct FileCloser {
  int fd = -1;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

S3Call ObjectCall(const char* method, const std::string& bucket, const std::string& key) {
  S3Call call;
  call.method = method;
  call.bucket = bucket;
  call.key = key;
  return call;
}

// A metadata name is sent as part of a header name: letters, digits and "-" only.
bool UsableMetaName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

void AddMetadata(const Metadata& metadata, S3Call* call) {
  for (const auto& [name, value] : metadata) call->headers.emplace_back("x-amz-meta-" + name, value);
}

}  // namespace

std::string EndpointScheme(const std::string& endpoint, std::string* hostPort) {
  std::string rest = endpoint;
  std::string scheme = "https";
  const size_t sep = rest.find("://");
  if (sep != std::string::npos) {
    scheme = LowerAscii(rest.substr(0, sep));
    rest = rest.substr(sep + 3);
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (scheme.empty() || HasControlCharacter(scheme) || rest.empty() || HasControlCharacter(rest) ||
      rest.find_first_of("/?#@ ") != std::string::npos) {
    return std::string();
  }
  if (hostPort != nullptr) *hostPort = rest;
  return scheme;
}

std::string ObjectHead::Meta(const std::string& name) const {
  for (const auto& [key, value] : metadata) {
    if (key == name) return value;
  }
  return std::string();
}

S3Client::S3Client(ClientConfig config, Credentials credentials)
    : config_(std::move(config)), credentials_(std::move(credentials)) {
  HttpClient::Instance();  // libcurl's one-time global set-up
  // Lengths only: the keys and the token are secrets.
  Logger::WriteA(LogLevel::Debug,
                 "object store client for [%s] region [%s]: access key %d chars, secret key %d chars, "
                 "session token %s (%d chars)",
                 config_.endpoint, config_.region.empty() ? "us-east-1" : config_.region,
                 credentials_.accessKeyId.size(), credentials_.secretAccessKey.size(),
                 credentials_.sessionToken.empty() ? "absent" : "present",
                 credentials_.sessionToken.size());
}

bool S3Client::Perform(const S3Call& call, S3Reply* reply, S3Error* error) const {
  // A CR LF in a value would end its header line and start another one of the sender's making.
  bool refused = HasControlCharacter(credentials_.accessKeyId) || HasControlCharacter(credentials_.sessionToken);
  for (const auto& [name, value] : call.headers) {
    refused = refused || HasControlCharacter(name) || HasControlCharacter(value) ||
              (name.rfind("x-amz-meta-", 0) == 0 && !UsableMetaName(name.substr(11)));
  }
  if (refused) {
    *reply = S3Reply();
    FailCall(call, ErrorKind::Transport, 0, "",
             "a key, the token or a metadata header holds a control character or an unusable name: not sent",
             error);
    return false;
  }
  return PerformCall(config_, credentials_, call, reply, error);
}

bool S3Client::HeadObject(const std::string& bucket, const std::string& key, ObjectHead* head,
                          S3Error* error) const {
  S3Call call = ObjectCall("HEAD", bucket, key);
  call.expectedFailureStatus = 404;  // "not there yet" is an answer, not a fault
  S3Reply reply;
  if (!Perform(call, &reply, error)) return false;
  if (head != nullptr) *head = ObjectHead{reply.contentLength, reply.etag, reply.metadata};
  return true;
}

bool S3Client::PutObject(const std::string& bucket, const std::string& key, const std::string& localPath,
                         const TransferHandlers& handlers, S3Error* error, const Metadata& metadata) const {
  S3Call call = ObjectCall("PUT", bucket, key);
  AddMetadata(metadata, &call);
  FileCloser file{::open(localPath.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st{};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = file.fd >= 0 && S_ISREG(st.st_mode) == 0 && st.st_mode != 0
                                ? "not a regular file"
                                : std::strerror(errno);
    FailCall(call, ErrorKind::LocalFile, 0, "", "open [" + localPath + "] failed: " + why, error);
    return false;
  }
  call.fd = file.fd;
  call.length = static_cast<int64_t>(st.st_size);
  call.handlers = &handlers;
  S3Reply reply;
  return Perform(call, &reply, error);
}

bool S3Client::CreateMultipartUpload(const std::string& bucket, const std::string& key,
                                     const std::string& contentType, std::string* uploadId,
                                     S3Error* error, const Metadata& metadata) const {
  S3Call call = ObjectCall("POST", bucket, key);
  call.query = {{"uploads", ""}};  // signed as "uploads="
  call.headers = {{"content-type", contentType.empty() ? "application/octet-stream" : contentType}};
  AddMetadata(metadata, &call);
  S3Reply reply;
  if (!Perform(call, &reply, error)) return false;
  const std::string id = xml::ElementText(reply.body, "UploadId");
  if (id.empty()) {
    FailCall(call, ErrorKind::BadReply, reply.status, "", "the answer carries no UploadId", error);
    return false;
  }
  if (uploadId != nullptr) *uploadId = id;
  return true;
}

bool S3Client::UploadPart(const std::string& bucket, const std::string& key, const std::string& uploadId,
                          int partNumber, const char* data, size_t length,
                          const TransferHandlers& handlers, std::string* etag, S3Error* error) const {
  S3Call call = ObjectCall("PUT", bucket, key);
  call.query = {{"partNumber", std::to_string(partNumber)}, {"uploadId", uploadId}};
  static const char kNothing = 0;
  call.data = data != nullptr ? data : &kNothing;
  call.length = data != nullptr ? static_cast<int64_t>(length) : 0;
  call.handlers = &handlers;
  S3Reply reply;
  if (!Perform(call, &reply, error)) return false;
  if (reply.etag.empty()) {
    FailCall(call, ErrorKind::BadReply, reply.status, "", "the answer carries no ETag", error);
    return false;
  }
  if (etag != nullptr) *etag = reply.etag;
  return true;
}

bool S3Client::CompleteMultipartUpload(const std::string& bucket, const std::string& key,
                                       const std::string& uploadId,
                                       const std::vector<CompletedPart>& parts, S3Error* error) const {
  S3Call call = ObjectCall("POST", bucket, key);
  call.query = {{"uploadId", uploadId}};
  call.headers = {{"content-type", "application/xml"}};
  call.text = xml::CompleteMultipartBody(parts);
  S3Reply reply;
  if (!Perform(call, &reply, error)) return false;
  // The store answers 200 at once and may report a failure in the body later.
  if (xml::IsErrorDocument(reply.body)) {
    FailCall(call, ErrorKind::Store, reply.status, xml::ElementText(reply.body, "Code"),
             xml::ElementText(reply.body, "Message"), error);
    return false;
  }
  if (!xml::HasRoot(reply.body, "CompleteMultipartUploadResult")) {
    FailCall(call, ErrorKind::BadReply, reply.status, "", "the answer is no completion result", error);
    return false;
  }
  return true;
}

bool S3Client::AbortMultipartUpload(const std::string& bucket, const std::string& key,
                                    const std::string& uploadId, S3Error* error) const {
  S3Call call = ObjectCall("DELETE", bucket, key);
  call.query = {{"uploadId", uploadId}};
  S3Reply reply;
  return Perform(call, &reply, error);
}

bool S3Client::ListMultipartUploads(const std::string& bucket, const std::string& prefix,
                                    const std::string& keyMarker, const std::string& uploadIdMarker,
                                    UploadListing* listing, S3Error* error) const {
  S3Call call = ObjectCall("GET", bucket, "");
  call.query = {{"uploads", ""}, {"prefix", prefix}};
  if (!keyMarker.empty()) call.query.emplace_back("key-marker", keyMarker);
  if (!uploadIdMarker.empty()) call.query.emplace_back("upload-id-marker", uploadIdMarker);
  S3Reply reply;
  if (!Perform(call, &reply, error)) return false;
  // A listing cut off would read as a shorter one, or as the last page.
  if (!xml::IsCompleteDocument(reply.body, "ListMultipartUploadsResult")) {
    FailCall(call, ErrorKind::BadReply, reply.status, "", "the answer is no whole upload listing", error);
    return false;
  }
  UploadListing out;
  for (const std::string& upload : xml::Elements(reply.body, "Upload")) {
    out.uploads.push_back({xml::ElementText(upload, "Key"), xml::ElementText(upload, "UploadId")});
  }
  out.truncated = xml::ElementText(reply.body, "IsTruncated") == "true";
  out.nextKeyMarker = xml::ElementText(reply.body, "NextKeyMarker");
  out.nextUploadIdMarker = xml::ElementText(reply.body, "NextUploadIdMarker");
  if (out.nextKeyMarker.empty() && !out.uploads.empty()) {
    out.nextKeyMarker = out.uploads.back().key;
    out.nextUploadIdMarker = out.uploads.back().uploadId;
  }
  if (listing != nullptr) *listing = std::move(out);
  return true;
}

}  // namespace s3
