// One signed S3 request over libcurl: builds the path-style URL and the Signature V4 headers,
// sends the body from memory or a file (read callback, the data-sent handler told of every chunk
// handed to the connection), polls the continue handler and the stall time-out, and gathers the
// status, ETag, Content-Length and body of the answer. A non-2xx answer becomes an S3Error with
// the store's Code and Message. Called by S3Client on any thread; every call is a fresh handle
// that runs through the thread's kept connections (http::EasyHandle, center trust scope).
#pragma once

#include <cstdint>
#include <string>

#include "objectstore/S3Client.h"
#include "objectstore/SigV4.h"

namespace s3 {

struct S3Call {
  std::string method;  // "GET", "HEAD", "PUT", "POST", "DELETE"
  std::string bucket;
  std::string key;
  sigv4::NameValues query;    // unencoded; a parameter with an empty value is sent bare
  sigv4::NameValues headers;  // sent and signed besides host, x-amz-date, x-amz-content-sha256
  // The body: a memory buffer, or `length` bytes of an open file from offset 0, or a small text
  // (signed with its SHA-256). Uploads (data or file) are sent UNSIGNED-PAYLOAD.
  const char* data = nullptr;
  int fd = -1;
  int64_t length = 0;
  std::string text;
  const TransferHandlers* handlers = nullptr;
  // A status that is an expected answer (HEAD's 404): a failure, logged as a trace only.
  long expectedFailureStatus = 0;
};

struct S3Reply {
  long status = 0;
  std::string body;
  std::string etag;            // exactly as sent, quotes included
  int64_t contentLength = -1;  // -1 when the answer had none
  Metadata metadata;           // the x-amz-meta-* headers, names lowercase without the prefix
};

// Performs the call; true on a 2xx answer. On false *error says why (already logged once).
bool PerformCall(const ClientConfig& config, const Credentials& credentials, const S3Call& call,
                 S3Reply* reply, S3Error* error);

// Fills *error and logs it once: "<what> failed: ...". Used for failures found in a 2xx reply.
void FailCall(const S3Call& call, ErrorKind kind, long status, const std::string& code,
              const std::string& message, S3Error* error);

}  // namespace s3
