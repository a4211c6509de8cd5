// The S3 fault stub: routing by call, faults, refusals, and the records.
#include "tests/peers/s3fault/S3FaultStub.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <strings.h>

#include "tests/peers/testserver/ListenThread.h"

namespace testpeer {

namespace {

std::string ErrorDocument(const std::string& code) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>stub: " + code +
         "</Message><RequestId>stub</RequestId></Error>";
}

void SetError(httplib::Response& res, int status, const std::string& code) {
  res.status = status;
  res.set_content(ErrorDocument(code), "application/xml");
}

// The access key of "AWS4-HMAC-SHA256 Credential=KEY/day/region/s3/aws4_request, ...".
std::string AccessKeyOf(const httplib::Request& req) {
  const std::string auth = req.get_header_value("Authorization");
  const size_t at = auth.find("Credential=");
  if (at == std::string::npos) return std::string();
  const size_t end = auth.find('/', at);
  return auth.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
}

// What the record keeps of a request (its Authorization header is left out).
S3StubRequest RecordOf(const httplib::Request& req) {
  S3StubRequest record;
  record.method = req.method;
  record.path = req.path;
  const size_t q = req.target.find('?');
  record.query = q == std::string::npos ? "" : req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    if (strcasecmp(name.c_str(), "Authorization") != 0) record.headers.emplace(name, value);
  }
  record.accessKey = AccessKeyOf(req);
  return record;
}

S3Op OpOf(const httplib::Request& req, bool* known) {
  *known = true;
  if (req.method == "HEAD") return S3Op::Head;
  if (req.method == "PUT") return req.has_param("partNumber") ? S3Op::UploadPart : S3Op::PutObject;
  if (req.method == "POST" && req.has_param("uploads")) return S3Op::CreateUpload;
  if (req.method == "POST" && req.has_param("uploadId")) return S3Op::Complete;
  if (req.method == "DELETE" && req.has_param("uploadId")) return S3Op::Abort;
  if (req.method == "GET" && req.has_param("uploads")) return S3Op::ListUploads;
  *known = false;
  return S3Op::Head;
}

// Reads the body: its length, its first 16 bytes and (up to keepBytes) its text. A body cut off
// before its declared length (the client gave up mid-send) clears *complete.
int64_t ReadBody(const httplib::Request& req, const httplib::ContentReader* reader, bool* complete,
                 std::string* head, std::string* text = nullptr, size_t keepBytes = 0) {
  int64_t length = 0;
  auto take = [&](const char* data, size_t n) {
    if (head->size() < 16) head->append(data, std::min<size_t>(n, 16 - head->size()));
    if (text != nullptr && text->size() < keepBytes) text->append(data, std::min(n, keepBytes - text->size()));
    length += static_cast<int64_t>(n);
    return true;
  };
  *complete = true;
  if (reader != nullptr) {
    *complete = (*reader)(take);
  } else {
    take(req.body.data(), req.body.size());
  }
  return length;
}

std::vector<std::pair<int, std::string>> ListedParts(const std::string& xml) {
  std::vector<std::pair<int, std::string>> parts;
  auto text = [&](size_t from, size_t to, const std::string& name) {
    const size_t a = xml.find("<" + name + ">", from);
    const size_t b = a == std::string::npos ? a : xml.find("</" + name + ">", a);
    if (b == std::string::npos || b > to) return std::string();
    return xml.substr(a + name.size() + 2, b - a - name.size() - 2);
  };
  for (size_t at = xml.find("<Part>"); at != std::string::npos; at = xml.find("<Part>", at + 1)) {
    const size_t end = xml.find("</Part>", at);
    if (end == std::string::npos) break;
    parts.emplace_back(std::atoi(text(at, end, "PartNumber").c_str()), text(at, end, "ETag"));
  }
  return parts;
}

// The x-amz-meta-* headers of a request, names lowercase without the prefix.
std::map<std::string, std::string> MetadataOf(const httplib::Request& req) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : req.headers) {
    if (name.size() > 11 && strncasecmp(name.c_str(), "x-amz-meta-", 11) == 0) {
      std::string meta = name.substr(11);
      std::transform(meta.begin(), meta.end(), meta.begin(), [](unsigned char c) { return std::tolower(c); });
      out[meta] = value;
    }
  }
  return out;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out.push_back(c);
  }
  return out;
}

std::string PartEtag(int number, int64_t length) {
  return "\"p" + std::to_string(number) + "-" + std::to_string(length) + "\"";
}

}  // namespace

S3Fault S3Fault::Status(int status, std::string code) { return {status, std::move(code), 0, false}; }
S3Fault S3Fault::Stall(int ms) { return {0, "", ms, false}; }
S3Fault S3Fault::ErrorIn200(std::string code) { return {0, std::move(code), 0, true}; }

std::string S3StubRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::string();
}

S3FaultStub::S3FaultStub(std::string certFile, std::string keyFile)
    : certFile_(std::move(certFile)), keyFile_(std::move(keyFile)) {}

S3FaultStub::~S3FaultStub() { Stop(); }

bool S3FaultStub::Start() {
  stopping_ = false;
  server_ = std::make_unique<httplib::SSLServer>(certFile_.c_str(), keyFile_.c_str());
  if (!server_->is_valid()) return false;
  auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) { Handle(req, res, &reader); };
  auto plain = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res, nullptr); };
  server_->Get(".*", plain);  // HEAD comes here
  server_->Delete(".*", plain);
  server_->Put(".*", withBody);
  server_->Post(".*", withBody);
  server_->set_expect_100_continue_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        const int refused = Refusal(req, res, false);
        // This early answer gets no Content-Length of its own.
        if (refused != 0) res.set_header("Content-Length", std::to_string(res.body.size()));
        return refused != 0 ? refused : 100;
      });
  // Stop waits for idle kept-alive connections (clients keep theirs): keep that wait short.
  server_->set_keep_alive_timeout(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  return testpeer::ListenOnThread(*server_, &thread_);
}

void S3FaultStub::Stop() {
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

void S3FaultStub::PushFault(S3Op op, S3Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[op].push_back(std::move(fault));
}

void S3FaultStub::FailPart(int partNumber, int status, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  partFaults_[partNumber] = {S3Fault::Status(status), times};
}

void S3FaultStub::RefuseAccessKey(const std::string& accessKey, int status, const std::string& code, int after) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusedKeys_[accessKey] = {status, code, after};
}

void S3FaultStub::SetObject(const std::string& bucket, const std::string& key, int64_t size, std::string etag,
                            std::map<std::string, std::string> metadata) {
  std::lock_guard<std::mutex> lock(mutex_);
  objects_["/" + bucket + "/" + key] = {size, std::move(etag), std::move(metadata)};
}

std::string S3FaultStub::OpenUpload(const std::string& bucket, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string id = "upload-" + std::to_string(nextUpload_++);
  uploads_[id] = Upload{"/" + bucket + "/" + key, {}, {}};
  return id;
}

void S3FaultStub::ForwardTo(int port, std::string caFile) {
  std::lock_guard<std::mutex> lock(mutex_);
  forwardPort_ = port;
  forwardCa_ = std::move(caFile);
}

void S3FaultStub::SetListing(int pageSize, bool nextMarkers) {
  std::lock_guard<std::mutex> lock(mutex_);
  listPageSize_ = pageSize;
  listNextMarkers_ = nextMarkers;
}

std::map<std::string, std::string> S3FaultStub::ObjectMetadata(const std::string& bucket, const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = objects_.find("/" + bucket + "/" + key);
  return it == objects_.end() ? std::map<std::string, std::string>() : it->second.metadata;
}

std::vector<S3StubRequest> S3FaultStub::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<S3StubPart> S3FaultStub::Parts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parts_;
}

std::vector<S3StubCompletion> S3FaultStub::Completions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completions_;
}

std::vector<std::string> S3FaultStub::AbortedUploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return aborted_;
}

std::vector<std::string> S3FaultStub::OpenUploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, upload] : uploads_) ids.push_back(id);
  return ids;
}

int64_t S3FaultStub::ObjectSize(const std::string& bucket, const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = objects_.find("/" + bucket + "/" + key);
  return it == objects_.end() ? -1 : it->second.size;
}

void S3FaultStub::Sleep(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until && !stopping_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A refused access key answers at once (from the 100-continue check when the client waits for
// it, so no body byte is sent). Returns the status, or 0 when the key is not refused. A request
// is counted against the key's `after` when it is answered (final is true), not at its check.
int S3FaultStub::Refusal(const httplib::Request& req, httplib::Response& res, bool final) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = refusedKeys_.find(AccessKeyOf(req));
  if (it == refusedKeys_.end()) it = refusedKeys_.find(req.get_header_value("X-Amz-Security-Token"));
  if (it == refusedKeys_.end()) return 0;
  if (it->second.after > 0) {
    if (final) --it->second.after;
    return 0;
  }
  SetError(res, it->second.status, it->second.code);
  res.set_header("Connection", "close");
  S3StubRequest record = RecordOf(req);
  record.status = res.status;
  requests_.push_back(record);
  return res.status;
}

bool S3FaultStub::TakeFault(S3Op op, const httplib::Request& req, S3Fault* fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& queue = faults_[op];
  if (!queue.empty()) {
    *fault = queue.front();
    queue.pop_front();
    return true;
  }
  if (op != S3Op::UploadPart) return false;
  auto it = partFaults_.find(std::atoi(req.get_param_value("partNumber").c_str()));
  if (it == partFaults_.end() || it->second.second <= 0) return false;
  --it->second.second;
  *fault = it->second.first;
  return true;
}

void S3FaultStub::Handle(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader* reader) {
  if (Refusal(req, res, true) != 0) return;  // recorded there
  S3StubRequest record = RecordOf(req);
  bool known = false;
  const S3Op op = OpOf(req, &known);
  bool forward = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    forward = forwardPort_ > 0;
  }
  if (forward) {
    Forward(req, res, reader, &record);
  } else if (!known) {
    SetError(res, 400, "InvalidRequest");
  } else {
    Answer(op, req, res, reader, &record);
  }
  record.status = res.status;
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(record));
}

void S3FaultStub::Answer(S3Op op, const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader* reader, S3StubRequest* record) {
  S3Fault fault;
  const bool faulty = op != S3Op::UploadPart && TakeFault(op, req, &fault);
  if (faulty && fault.stallMs > 0) Sleep(fault.stallMs);
  if (op == S3Op::UploadPart) return AnswerPart(req, res, reader, record);
  std::string head, text;
  bool complete = false;
  record->bodyLength = ReadBody(req, reader, &complete, &head, &text, 1 << 20);
  // As a store does, a body that ends short of its length stores nothing.
  if (!complete) return SetError(res, 400, "IncompleteBody");
  if (faulty && fault.status != 0 && op != S3Op::Complete) return SetError(res, fault.status, fault.code);
  std::lock_guard<std::mutex> lock(mutex_);
  if (op == S3Op::Head) {
    const auto it = objects_.find(req.path);
    if (it == objects_.end()) {
      res.status = 404;
      return;
    }
    res.status = 200;
    res.set_header("ETag", it->second.etag);
    for (const auto& [name, value] : it->second.metadata) res.set_header("x-amz-meta-" + name, value);
    res.set_content_provider(static_cast<size_t>(it->second.size), "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
  } else if (op == S3Op::PutObject) {
    const std::string etag = "\"put-" + std::to_string(record->bodyLength) + "\"";
    objects_[req.path] = {record->bodyLength, etag, MetadataOf(req)};
    res.set_header("ETag", etag);
  } else if (op == S3Op::CreateUpload) {
    const std::string id = "upload-" + std::to_string(nextUpload_++);
    uploads_[id] = Upload{req.path, {}, MetadataOf(req)};
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InitiateMultipartUploadResult><UploadId>" + id +
                        "</UploadId></InitiateMultipartUploadResult>",
                    "application/xml");
  } else if (op == S3Op::Complete) {
    AnswerComplete(req, res, text, faulty ? fault : S3Fault());
  } else if (op == S3Op::Abort) {
    const std::string id = req.get_param_value("uploadId");
    if (uploads_.erase(id) == 0) return SetError(res, 404, "NoSuchUpload");
    aborted_.push_back(id);
    res.status = 204;
  } else if (op == S3Op::ListUploads) {
    AnswerListing(req, res);
  }
}

// Sends the request on to the real store unchanged (but for the hop's own headers) and copies
// its answer back.
void S3FaultStub::Forward(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader,
                          S3StubRequest* record) {
  httplib::Request out;
  out.method = req.method;
  out.path = req.target;  // as sent and signed: no second encoding
  for (const auto& [name, value] : req.headers) {
    bool hop = false;
    for (const char* skip : {"Expect", "Connection", "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
      hop = hop || strcasecmp(name.c_str(), skip) == 0;
    if (!hop) out.headers.emplace(name, value);
  }
  if (reader != nullptr) {
    (*reader)([&](const char* data, size_t n) {
      out.body.append(data, n);
      return true;
    });
  }
  record->bodyLength = static_cast<int64_t>(out.body.size());
  std::string ca;
  int port = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ca = forwardCa_;
    port = forwardPort_;
  }
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  client.set_url_encode(false);
  client.set_read_timeout(120, 0);
  httplib::Response answer;
  httplib::Error error = httplib::Error::Success;
  if (!client.send(out, answer, error)) return SetError(res, 502, "StubForwardFailed");
  res.status = answer.status;
  for (const auto& [name, value] : answer.headers) {
    bool own = false;
    for (const char* skip : {"Content-Length", "Transfer-Encoding", "Connection", "Content-Type"})
      own = own || strcasecmp(name.c_str(), skip) == 0;
    if (!own) res.set_header(name, value);
  }
  if (req.method == "HEAD") {
    const size_t length = std::strtoull(answer.get_header_value("Content-Length").c_str(), nullptr, 10);
    res.set_content_provider(length, "application/octet-stream", [](size_t, size_t, httplib::DataSink&) { return false; });
  } else {
    res.set_content(answer.body, answer.get_header_value("Content-Type").c_str());
  }
}

// The open uploads under the prefix, in key and id order, from the markers on, one page.
// Called with the mutex held.
void S3FaultStub::AnswerListing(const httplib::Request& req, httplib::Response& res) {
  const std::string bucketPath = req.path + "/";
  const std::string prefix = req.get_param_value("prefix");
  const std::string keyMarker = req.get_param_value("key-marker");
  const std::string idMarker = req.get_param_value("upload-id-marker");
  std::vector<std::pair<std::string, std::string>> open;  // key, id
  for (const auto& [id, upload] : uploads_) {
    if (upload.path.rfind(bucketPath, 0) != 0) continue;
    const std::string key = upload.path.substr(bucketPath.size());
    if (key.rfind(prefix, 0) != 0) continue;
    if (!keyMarker.empty() && std::make_pair(key, id) <= std::make_pair(keyMarker, idMarker)) continue;
    open.emplace_back(key, id);
  }
  std::sort(open.begin(), open.end());
  const bool truncated = static_cast<int>(open.size()) > listPageSize_;
  if (truncated) open.resize(static_cast<size_t>(listPageSize_));
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListMultipartUploadsResult><Bucket>" +
                     XmlEscape(req.path.substr(1)) + "</Bucket><Prefix>" + XmlEscape(prefix) + "</Prefix>";
  const bool markers = truncated && listNextMarkers_ && !open.empty();
  body += "<NextKeyMarker>" + (markers ? XmlEscape(open.back().first) : "") + "</NextKeyMarker>";
  body += "<NextUploadIdMarker>" + (markers ? XmlEscape(open.back().second) : "") + "</NextUploadIdMarker>";
  body += std::string("<IsTruncated>") + (truncated ? "true" : "false") + "</IsTruncated>";
  for (const auto& [key, id] : open) {
    body += "<Upload><Key>" + XmlEscape(key) + "</Key><UploadId>" + id + "</UploadId></Upload>";
  }
  res.set_content(body + "</ListMultipartUploadsResult>", "application/xml");
}

void S3FaultStub::AnswerPart(const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader* reader, S3StubRequest* record) {
  S3Fault fault;
  const bool faulty = TakeFault(S3Op::UploadPart, req, &fault);
  if (faulty && fault.stallMs > 0) Sleep(fault.stallMs);
  S3StubPart part;
  part.uploadId = req.get_param_value("uploadId");
  part.partNumber = std::atoi(req.get_param_value("partNumber").c_str());
  bool complete = false;
  part.length = record->bodyLength = ReadBody(req, reader, &complete, &part.head);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto upload = uploads_.find(part.uploadId);
  if (!complete) {
    SetError(res, 400, "IncompleteBody");
  } else if (faulty && fault.status != 0) {
    SetError(res, fault.status, fault.code);
  } else if (upload == uploads_.end()) {
    SetError(res, 404, "NoSuchUpload");
  } else {
    upload->second.partLengths[part.partNumber] = part.length;
    res.set_header("ETag", PartEtag(part.partNumber, part.length));
  }
  part.key = req.path.substr(std::min(req.path.size(), req.path.find('/', 1) + 1));
  part.status = res.status;
  parts_.push_back(part);
}

// Checks the listed parts as S3 does (each received, its ETag, at least 5 MiB but the last).
// Called with the mutex held.
void S3FaultStub::AnswerComplete(const httplib::Request& req, httplib::Response& res,
                                 const std::string& body, const S3Fault& fault) {
  S3StubCompletion completion{req.path.substr(std::min(req.path.size(), req.path.find('/', 1) + 1)),
                              req.get_param_value("uploadId"), ListedParts(body), 0};
  const auto upload = uploads_.find(completion.uploadId);
  int64_t size = 0;
  std::string refusal;
  if (fault.status != 0 || fault.errorBodyOn200) {
    refusal = fault.code;
  } else if (upload == uploads_.end()) {
    refusal = "NoSuchUpload";
  } else if (completion.parts.empty()) {
    refusal = "MalformedXML";
  }
  for (size_t i = 0; refusal.empty() && i < completion.parts.size(); ++i) {
    const auto& [number, etag] = completion.parts[i];
    const auto got = upload->second.partLengths.find(number);
    if (got == upload->second.partLengths.end() || etag != PartEtag(number, got->second)) {
      refusal = "InvalidPart";
    } else if (i > 0 && number <= completion.parts[i - 1].first) {
      refusal = "InvalidPartOrder";
    } else if (i + 1 < completion.parts.size() && got->second < 5242880) {
      refusal = "EntityTooSmall";
    }
    size += got == upload->second.partLengths.end() ? 0 : got->second;
  }
  if (fault.errorBodyOn200) {
    res.status = 200;
    res.set_content(ErrorDocument(refusal), "application/xml");
  } else if (!refusal.empty()) {
    SetError(res, fault.status != 0 ? fault.status : refusal == "NoSuchUpload" ? 404 : 400, refusal);
  } else {
    objects_[upload->second.path] = {size, "\"done-" + std::to_string(completion.parts.size()) + "\"",
                                     upload->second.metadata};
    uploads_.erase(upload);
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompleteMultipartUploadResult><ETag>\"done\"</ETag>"
                    "</CompleteMultipartUploadResult>",
                    "application/xml");
  }
  completion.status = res.status;
  completions_.push_back(completion);
}

}  // namespace testpeer
