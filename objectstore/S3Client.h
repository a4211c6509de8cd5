// A small S3 client over libcurl: Signature V4 in the Authorization header, path-style URLs (the
// bucket is the first path segment), unsigned payloads on uploads. It offers what the uploader
// uses and nothing more: head, put from a file, the multipart calls and the listing of a key's open
// multipart uploads. The store is reached over verified HTTPS only.
// A client holds only its configuration and keys; each call runs on a fresh transfer handle of the
// calling thread, whose kept connections are that thread's own, so the calls of one client may run
// on several threads at once (the part workers do). Expected failures return false and fill
// S3Error; the client logs no secret (keys, token, the signed Authorization header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace s3 {

struct Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string sessionToken;  // empty: no X-Amz-Security-Token header
};

struct ClientConfig {
  // "https://host:port" or "host:port" (then https). Any other scheme is refused: every call
  // fails without a connection (see EndpointScheme).
  std::string endpoint;
  // The signing region; empty means "us-east-1".
  std::string region;
  // A request fails when it has neither sent nor received a byte for this long.
  long requestTimeoutMs = 1800000;
  long connectTimeoutMs = 30000;
};

enum class ErrorKind {
  None,
  Transport,  // connection, TLS or time-out: no complete answer
  Store,      // the store answered with an error status or an Error document
  Cancelled,  // the continue handler said stop
  LocalFile,  // the local file could not be opened or read
  BadReply,   // a 2xx answer that lacks what the call needs (no ETag, no UploadId)
};

struct S3Error {
  ErrorKind kind = ErrorKind::None;
  long httpStatus = 0;    // 0 when no answer arrived
  std::string code;       // the store's <Code>, e.g. "NoSuchKey", "SignatureDoesNotMatch"
  std::string message;    // the store's <Message>, or the transport's text
};

// Polled during a transfer; false abandons it (ErrorKind::Cancelled).
using ContinueHandler = std::function<bool()>;
// Bytes handed to the connection since the previous call, from the thread that sends.
using DataSentHandler = std::function<void(int64_t bytes)>;

struct TransferHandlers {
  ContinueHandler onContinue;  // may be empty
  DataSentHandler onDataSent;  // may be empty
};

// User metadata of an object: names without the "x-amz-meta-" prefix, lowercase.
using Metadata = std::vector<std::pair<std::string, std::string>>;

// What a HEAD tells of an object.
struct ObjectHead {
  int64_t contentLength = -1;  // -1 when the answer had none
  std::string etag;            // exactly as sent, quotes included
  Metadata metadata;           // every x-amz-meta-* header of the answer
  // The value of one metadata name (lowercase), or "" when absent.
  std::string Meta(const std::string& name) const;
};

struct OpenUpload {
  std::string key;
  std::string uploadId;
};

// One page of ListMultipartUploads.
struct UploadListing {
  std::vector<OpenUpload> uploads;
  bool truncated = false;
  // Where the next page starts: the store's NextKeyMarker / NextUploadIdMarker, or the last listed
  // upload when the store leaves them empty (some stores do).
  std::string nextKeyMarker;
  std::string nextUploadIdMarker;
};

// The scheme of an endpoint text, lowercase ("https" when it has none); "" when it is unusable
// (a path, user, query or blank). *hostPort gets the "host:port" part (may be null).
std::string EndpointScheme(const std::string& endpoint, std::string* hostPort);

struct CompletedPart {
  int partNumber = 0;
  std::string etag;  // exactly as the store sent it, quotes included
};

struct S3Call;
struct S3Reply;

class S3Client {
 public:
  S3Client(ClientConfig config, Credentials credentials);

  // True when the object exists; *head gets its size, ETag and metadata (may be null).
  // A missing object is a failure with httpStatus 404.
  bool HeadObject(const std::string& bucket, const std::string& key, ObjectHead* head,
                  S3Error* error) const;
  // Puts the whole file as the object's body (UNSIGNED-PAYLOAD, Content-Length from the file).
  // The metadata goes as signed x-amz-meta-* headers.
  bool PutObject(const std::string& bucket, const std::string& key, const std::string& localPath,
                 const TransferHandlers& handlers, S3Error* error, const Metadata& metadata = {}) const;
  // The metadata becomes the completed object's.
  bool CreateMultipartUpload(const std::string& bucket, const std::string& key,
                             const std::string& contentType, std::string* uploadId,
                             S3Error* error, const Metadata& metadata = {}) const;
  // One page of the open multipart uploads whose keys begin with prefix, from the markers on
  // (both empty: from the start).
  bool ListMultipartUploads(const std::string& bucket, const std::string& prefix,
                            const std::string& keyMarker, const std::string& uploadIdMarker,
                            UploadListing* listing, S3Error* error) const;
  // Sends length bytes from data as part partNumber; *etag gets the ETag as the store sent it.
  bool UploadPart(const std::string& bucket, const std::string& key, const std::string& uploadId,
                  int partNumber, const char* data, size_t length,
                  const TransferHandlers& handlers, std::string* etag, S3Error* error) const;
  // A 200 whose body is an Error document is a failure.
  bool CompleteMultipartUpload(const std::string& bucket, const std::string& key,
                               const std::string& uploadId,
                               const std::vector<CompletedPart>& parts, S3Error* error) const;
  bool AbortMultipartUpload(const std::string& bucket, const std::string& key,
                            const std::string& uploadId, S3Error* error) const;

 private:
  // Refuses a call whose header values (keys, token, metadata) hold a control character, then
  // performs it.
  bool Perform(const S3Call& call, S3Reply* reply, S3Error* error) const;

  ClientConfig config_;
  Credentials credentials_;
};

}  // namespace s3
