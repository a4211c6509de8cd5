// The test object store: start and stop through scripts/s3store.sh, read-back through s3cmd.
#include "tests/support/S3Store.h"

#include <fstream>
#include <sstream>

#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Subprocess.h"

#ifndef ORV_S3STORE_SCRIPT
#error "ORV_S3STORE_SCRIPT must name scripts/s3store.sh"
#endif

namespace testsupport {

namespace {

// Runs argv without the proxy variables (the store is on loopback and must never be reached
// through a proxy) and bounded by coreutils' timeout.
std::vector<std::string> Bounded(int seconds, const std::vector<std::string>& argv) {
  std::vector<std::string> out = {"env", "-u", "http_proxy", "-u", "https_proxy", "-u", "HTTP_PROXY",
                                  "-u", "HTTPS_PROXY", "-u", "all_proxy", "-u", "ALL_PROXY",
                                  "timeout", "-k", "5", std::to_string(seconds)};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::string Uri(const std::string& bucket, const std::string& key) {
  return "s3://" + bucket + "/" + key;
}

// The port of "S3_ENDPOINT=https://127.0.0.1:PORT" in the store's s3.env; 0 when absent.
int EndpointPort(const std::filesystem::path& envFile) {
  std::ifstream in(envFile);
  const std::string prefix = "S3_ENDPOINT=https://127.0.0.1:";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) return std::atoi(line.c_str() + prefix.size());
  }
  return 0;
}

}  // namespace

S3Store::S3Store(int workers) {
  if (dir_.Path().empty()) return;
  auto ca = testpeer::TestCa::Create(dir_ / "ca", "s3store");
  if (!ca) return;
  caFile_ = ca->caCert;
  const std::vector<std::string> start = {
      "env", "S3STORE_CERT=" + ca->serverCert, "S3STORE_KEY=" + ca->serverKey,
      "S3STORE_CA_FILE=" + ca->caCert, "bash", ORV_S3STORE_SCRIPT, "start", (dir_ / "store").string(),
      std::to_string(workers)};
  // A second try covers a free port that another program took between choice and bind.
  for (int attempt = 0; attempt < 2 && port_ == 0; ++attempt) {
    const std::string log = (dir_ / ("start-" + std::to_string(attempt) + ".log")).string();
    if (RunProgram(start, log) == 0) port_ = EndpointPort(dir_ / "store" / "s3.env");
  }
  if (port_ > 0 && !WriteS3cmdConfig()) port_ = 0;
}

S3Store::~S3Store() {
  // The script ends every process it recorded, by process id (and its group of workers).
  if (!dir_.Path().empty() && std::filesystem::exists(dir_ / "store" / "run")) {
    RunProgram({"bash", ORV_S3STORE_SCRIPT, "stop", (dir_ / "store").string()},
               (dir_ / "stop.log").string());
  }
}

std::string S3Store::StartLog() const {
  std::stringstream text;
  for (const char* name : {"start-0.log", "start-1.log"}) {
    std::ifstream in(dir_ / name);
    if (in) text << in.rdbuf();
  }
  return text.str();
}

bool S3Store::WriteS3cmdConfig() const {
  std::ofstream out(S3cmdConfig(), std::ios::trunc);
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  // host_bucket without %(bucket)s: path-style requests.
  out << "[default]\n"
      << "access_key = " << AccessKey() << "\n"
      << "secret_key = " << SecretKey() << "\n"
      << "host_base = " << host << "\n"
      << "host_bucket = " << host << "\n"
      << "bucket_location = " << Region() << "\n"
      << "use_https = True\n"
      << "ca_certs_file = " << caFile_ << "\n"
      << "check_ssl_certificate = True\n"
      << "check_ssl_hostname = True\n"
      << "signature_v2 = False\n"
      << "proxy_host = \n"
      << "proxy_port = 0\n"
      << "progress_meter = False\n"
      << "multipart_chunk_size_mb = 15\n";
  return static_cast<bool>(out.flush());
}

int S3Store::RunS3cmd(const std::vector<std::string>& args, std::string* output) const {
  std::vector<std::string> argv = {"s3cmd", "-c", S3cmdConfig()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = (dir_ / "s3cmd.out").string();
  const int rc = RunProgram(Bounded(600, argv), log);
  if (output != nullptr) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  return rc;
}

bool S3Store::MakeBucket(const std::string& bucket) const {
  return RunS3cmd({"mb", "s3://" + bucket}) == 0;
}

bool S3Store::GetObject(const std::string& bucket, const std::string& key,
                        const std::filesystem::path& localPath) const {
  return RunS3cmd({"get", "--force", Uri(bucket, key), localPath.string()}) == 0;
}

bool S3Store::PutObject(const std::string& bucket, const std::string& key,
                        const std::filesystem::path& localPath) const {
  return RunS3cmd({"put", localPath.string(), Uri(bucket, key)}) == 0;
}

bool S3Store::DeleteObject(const std::string& bucket, const std::string& key) const {
  return RunS3cmd({"del", Uri(bucket, key)}) == 0;
}

std::optional<std::vector<S3Store::ObjectEntry>> S3Store::ListObjects(const std::string& bucket) const {
  std::string text;
  if (RunS3cmd({"ls", "-r", "s3://" + bucket}, &text) != 0) return std::nullopt;
  // "2026-12-12 18:27            6  s3://bucket/the key"
  const std::string prefix = "s3://" + bucket + "/";
  std::vector<ObjectEntry> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("  " + prefix);
    if (at == std::string::npos) continue;
    std::istringstream fields(line.substr(0, at));
    std::string day, time;
    ObjectEntry entry;
    if (!(fields >> day >> time >> entry.size)) continue;
    entry.key = line.substr(at + 2 + prefix.size());
    entries.push_back(entry);
  }
  return entries;
}

std::optional<std::vector<S3Store::OpenUpload>> S3Store::ListMultipartUploads(
    const std::string& bucket) const {
  std::string text;
  if (RunS3cmd({"multipart", "s3://" + bucket}, &text) != 0) return std::nullopt;
  // After the header "Initiated\tPath\tId": "<time>\ts3://bucket/key\t<upload id>"
  const std::string prefix = "s3://" + bucket + "/";
  std::vector<OpenUpload> uploads;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find('\t');
    const size_t last = line.rfind('\t');
    if (first == std::string::npos || last == first) continue;
    const std::string path = line.substr(first + 1, last - first - 1);
    if (path.rfind(prefix, 0) != 0) continue;
    uploads.push_back({path.substr(prefix.size()), line.substr(last + 1)});
  }
  return uploads;
}

}  // namespace testsupport
