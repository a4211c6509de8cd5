// A real S3 object store for tests: OpenStack Swift's S3 layer started by scripts/s3store.sh in a
// temporary folder, on 127.0.0.1 with TLS from a test CA made at start, and read-back helpers
// through s3cmd, an independent client (so a test never checks our client with itself).
// Start costs a few seconds: keep one store per test program (a static or a test-suite fixture).
// The store is stopped by process id when the object dies. Any thread, one call at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

class S3Store {
 public:
  // Starts the store; workers is the number of worker processes per Swift server (0: each server
  // is one process). Check Ok().
  explicit S3Store(int workers = 0);
  ~S3Store();
  S3Store(const S3Store&) = delete;
  S3Store& operator=(const S3Store&) = delete;

  // True once the store answers signed requests; else StartLog() says why.
  bool Ok() const { return port_ > 0; }
  std::string StartLog() const;

  std::string Endpoint() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  std::string AccessKey() const { return "test:tester"; }
  std::string SecretKey() const { return "testing"; }
  std::string Region() const { return "us-east-1"; }
  // PEM file of the CA that signed the store's certificate (for 127.0.0.1 and localhost).
  std::string CaFile() const { return caFile_; }
  // The store's folder (configuration, data, logs under log/).
  const std::filesystem::path& Folder() const { return dir_.Path(); }

  // --- Read-back and set-up through s3cmd (path-style, https verified with CaFile, no proxy).
  bool MakeBucket(const std::string& bucket) const;
  // Downloads the object into localPath (overwritten).
  bool GetObject(const std::string& bucket, const std::string& key,
                 const std::filesystem::path& localPath) const;
  // Uploads a file as the object (s3cmd's own upload; multipart above 15 MiB).
  bool PutObject(const std::string& bucket, const std::string& key,
                 const std::filesystem::path& localPath) const;
  bool DeleteObject(const std::string& bucket, const std::string& key) const;

  struct ObjectEntry {
    std::string key;
    int64_t size = 0;
  };
  // Every object of the bucket; nullopt when s3cmd failed.
  std::optional<std::vector<ObjectEntry>> ListObjects(const std::string& bucket) const;

  struct OpenUpload {
    std::string key;
    std::string uploadId;
  };
  // The multipart uploads of the bucket that are neither completed nor aborted; nullopt when
  // s3cmd failed.
  std::optional<std::vector<OpenUpload>> ListMultipartUploads(const std::string& bucket) const;

  // Runs s3cmd with the store's configuration and the given arguments (bounded by a time-out);
  // its exit code, with stdout and stderr in *output when given.
  int RunS3cmd(const std::vector<std::string>& args, std::string* output = nullptr) const;
  // The s3cmd configuration file written at start.
  std::string S3cmdConfig() const { return (dir_.Path() / "s3cmd.cfg").string(); }

 private:
  bool WriteS3cmdConfig() const;

  TempDir dir_;
  std::string caFile_;
  int port_ = 0;
};

}  // namespace testsupport
