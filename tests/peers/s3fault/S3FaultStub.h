// A small S3 endpoint for the failures the real store cannot be made to show: stalls, 500s, a
// 200 with an Error document on completion, a refused part, 403 for chosen access keys. It
// speaks the calls our client makes (HEAD, PUT object, the multipart calls) over HTTPS on
// 127.0.0.1, keeps no object bytes (a part of any size costs no memory: it records the part's
// number, length and first 16 bytes), and records every request. Runs in-process; every method
// may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace testpeer {

// The calls the stub tells apart.
enum class S3Op { Head, PutObject, CreateUpload, UploadPart, Complete, Abort, ListUploads };

// One misbehaviour, used up by one request of its kind.
struct S3Fault {
  int status = 0;           // answer this status with an Error document (0: answer normally)
  std::string code;         // the document's <Code>
  int stallMs = 0;          // before answering (and before reading a body), send nothing this long
  bool errorBodyOn200 = false;  // Complete: answer 200 with an Error document (code above)

  static S3Fault Status(int status, std::string code = "InternalError");
  static S3Fault Stall(int ms);
  static S3Fault ErrorIn200(std::string code = "InternalError");
};

struct S3StubRequest {
  std::string method;
  std::string path;   // decoded, e.g. "/bucket/a b/c"
  std::string query;  // as sent, e.g. "partNumber=1&uploadId=u-1"
  std::multimap<std::string, std::string> headers;  // every header but Authorization
  std::string accessKey;   // from the Authorization header's Credential, or ""
  int64_t bodyLength = 0;  // bytes of body received
  int status = 0;          // what the stub answered
  // The first value of a header (names compared without regard to case), or "".
  std::string Header(const std::string& name) const;
};

// A part upload the stub received in full (refused parts are recorded too, with their status).
struct S3StubPart {
  std::string key;  // the object key (decoded, without the bucket)
  std::string uploadId;
  int partNumber = 0;
  int64_t length = 0;
  std::string head;  // the first min(16, length) bytes
  int status = 0;
};

struct S3StubCompletion {
  std::string key;
  std::string uploadId;
  std::vector<std::pair<int, std::string>> parts;  // part number and ETag as listed in the body
  int status = 0;
};

class S3FaultStub {
 public:
  S3FaultStub(std::string certFile, std::string keyFile);
  ~S3FaultStub();
  S3FaultStub(const S3FaultStub&) = delete;
  S3FaultStub& operator=(const S3FaultStub&) = delete;

  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Endpoint() const { return "https://127.0.0.1:" + std::to_string(port_); }

  // Faults are used up in order, one per request of that kind.
  void PushFault(S3Op op, S3Fault fault);
  // Uploads of part partNumber get this fault (times times; the body is read first, then refused).
  void FailPart(int partNumber, int status = 500, int times = 1);
  // Every request signed with this access key (or carrying it as its session token) is refused
  // (before any body byte is asked for), once `after` requests with it were answered normally
  // (the keys expire in the middle).
  void RefuseAccessKey(const std::string& accessKey, int status = 403,
                       const std::string& code = "ExpiredToken", int after = 0);
  // HEAD of bucket/key answers 200 with this Content-Length, ETag and x-amz-meta-* headers (a PUT
  // or completion sets them too: the ETag "put-<length>" or "done", the request's metadata).
  void SetObject(const std::string& bucket, const std::string& key, int64_t size, std::string etag = "\"stub\"",
                 std::map<std::string, std::string> metadata = {});
  // Every request that is not refused goes on to a real store on 127.0.0.1 (TLS checked against
  // caFile) as it came, its signature and Host header included, and its answer comes back; the
  // stub's own objects, uploads and faults are then not used.
  void ForwardTo(int port, std::string caFile);
  // Opens a multipart upload of bucket/key as a create would; returns its id.
  std::string OpenUpload(const std::string& bucket, const std::string& key);
  // ListMultipartUploads answers at most pageSize uploads a page; with nextMarkers false the
  // NextKeyMarker and NextUploadIdMarker of a truncated page stay empty (as some stores send).
  void SetListing(int pageSize, bool nextMarkers);
  // The x-amz-meta-* headers (names lowercase, without the prefix) HEAD gives for bucket/key.
  std::map<std::string, std::string> ObjectMetadata(const std::string& bucket, const std::string& key) const;

  std::vector<S3StubRequest> Requests() const;
  std::vector<S3StubPart> Parts() const;
  std::vector<S3StubCompletion> Completions() const;
  std::vector<std::string> AbortedUploads() const;
  // Upload ids created and neither completed (with 200) nor aborted.
  std::vector<std::string> OpenUploads() const;
  // The size HEAD gives for bucket/key; -1 when it answers 404.
  int64_t ObjectSize(const std::string& bucket, const std::string& key) const;

 private:
  struct Upload {
    std::string path;  // "/bucket/key"
    std::map<int, int64_t> partLengths;
    std::map<std::string, std::string> metadata;
  };
  struct Object {
    int64_t size = 0;
    std::string etag;
    std::map<std::string, std::string> metadata;
  };
  struct Refused {
    int status = 403;
    std::string code;
    int after = 0;  // requests still answered normally
  };
  void Handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
  int Refusal(const httplib::Request& req, httplib::Response& res, bool final);
  bool TakeFault(S3Op op, const httplib::Request& req, S3Fault* fault);
  void Answer(S3Op op, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader, S3StubRequest* record);
  void AnswerPart(const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader* reader, S3StubRequest* record);
  void AnswerComplete(const httplib::Request& req, httplib::Response& res, const std::string& body,
                      const S3Fault& fault);
  void AnswerListing(const httplib::Request& req, httplib::Response& res);
  void Forward(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader,
               S3StubRequest* record);
  void Sleep(int ms) const;

  std::string certFile_;
  std::string keyFile_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::map<S3Op, std::deque<S3Fault>> faults_;
  std::map<int, std::pair<S3Fault, int>> partFaults_;  // part number -> fault, times left
  std::map<std::string, Refused> refusedKeys_;
  std::map<std::string, Object> objects_;   // "/bucket/key" -> object
  std::map<std::string, Upload> uploads_;   // upload id -> upload
  int nextUpload_ = 1;
  int listPageSize_ = 1000;
  int forwardPort_ = 0;
  std::string forwardCa_;
  bool listNextMarkers_ = true;
  std::vector<S3StubRequest> requests_;
  std::vector<S3StubPart> parts_;
  std::vector<S3StubCompletion> completions_;
  std::vector<std::string> aborted_;
};

}  // namespace testpeer
