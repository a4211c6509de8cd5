// Makes test CAs trusted for Internet-side hosts (upgrade platform, package hosts, relay) the way
// a machine's administrator would: through OpenSSL's default file, SSL_CERT_FILE, never through a
// product setting. Call on the test's main thread before the requests that need it.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

// Joins the CA files into one bundle and names it in SSL_CERT_FILE; an empty list takes the
// variable away again (the system's own store).
inline void TrustForInternetHosts(const std::vector<std::string>& caFiles) {
  if (caFiles.empty()) {
    ::unsetenv("SSL_CERT_FILE");
    return;
  }
  static TempDir folder;  // removed at process exit
  static std::atomic<int> serial{0};
  const std::filesystem::path bundle = folder / ("system-ca-" + std::to_string(++serial) + ".pem");
  std::ofstream out(bundle, std::ios::binary);
  for (const std::string& file : caFiles) {
    std::ifstream in(file, std::ios::binary);
    out << std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) << "\n";
  }
  out.close();
  ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
}

}  // namespace testsupport
