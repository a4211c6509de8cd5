// A small S3 client over libcurl: Signature V4 in the Authorization header, path-style URLs (the
// bucket is the first path segment), unsigned payloads on uploads. It offers what the uploader
// uses and nothing more: head, put from a file and the multipart calls.
// A client holds only its configuration and keys; each call makes its own connection state, so
// the calls of one client may run on several threads at once (the part workers do). Expected
// failures return false and fill S3Error; the client logs no secret (keys, token, the signed
// Authorization header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace s3 {

struct Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string sessionToken;  // empty: no X-Amz-Security-Token header
};

struct ClientConfig {
  // "https://host:port" or "host:port" (then https). Only http and https are accepted.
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

struct CompletedPart {
  int partNumber = 0;
  std::string etag;  // exactly as the store sent it, quotes included
};

class S3Client {
 public:
  S3Client(ClientConfig config, Credentials credentials);

  // True when the object exists; *contentLength gets its size (may be null).
  // A missing object is a failure with httpStatus 404.
  bool HeadObject(const std::string& bucket, const std::string& key, int64_t* contentLength,
                  S3Error* error) const;
  // Puts the whole file as the object's body (UNSIGNED-PAYLOAD, Content-Length from the file).
  bool PutObject(const std::string& bucket, const std::string& key, const std::string& localPath,
                 const TransferHandlers& handlers, S3Error* error) const;
  bool CreateMultipartUpload(const std::string& bucket, const std::string& key,
                             const std::string& contentType, std::string* uploadId,
                             S3Error* error) const;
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
  ClientConfig config_;
  Credentials credentials_;
};

}  // namespace s3
