// A certificate authority made at test time with the openssl command, and a server certificate it
// signs for 127.0.0.1 and localhost. Each call makes fresh keys in the given folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testpeer {

struct TestCa {
  std::string caCert;      // PEM of the CA certificate (what a client trusts)
  std::string serverCert;  // PEM of the server certificate, signed by the CA
  std::string serverKey;   // PEM of the server's private key

  // Makes the CA and the server certificate under folder/name-*; nothing on failure.
  static std::optional<TestCa> Create(const std::filesystem::path& folder,
                                      const std::string& name = "ca");
};

}  // namespace testpeer
