// A certificate authority made at test time with the openssl command, and server certificates it
// signs (by default for 127.0.0.1 and localhost). Each Create makes fresh keys in the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testpeer {

struct TestCa {
  std::string caCert;      // PEM of the CA certificate (what a client trusts)
  std::string serverCert;  // PEM of the default server certificate, signed by the CA
  std::string serverKey;   // PEM of its private key
  std::string caKey;       // the CA's private key
  std::string folder;

  // Makes the CA and the default server certificate under folder/name-*; nothing on failure.
  static std::optional<TestCa> Create(const std::filesystem::path& folder,
                                      const std::string& name = "ca");

  struct Issued {
    std::string cert;
    std::string key;
  };
  // Signs one more server certificate with the given subjectAltName (e.g. "DNS:other.test").
  std::optional<Issued> Issue(const std::string& name, const std::string& subjectAltName) const;
};

}  // namespace testpeer
