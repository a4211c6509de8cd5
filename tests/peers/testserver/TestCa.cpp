// Test CA through the openssl command: P-256 keys (quick to make), a CA with keyCertSign and
// server certificates with a subjectAltName, valid for two days.
#include "tests/peers/testserver/TestCa.h"

#include <fstream>

#include "tests/support/Subprocess.h"

namespace testpeer {

using testsupport::RunProgram;

std::optional<TestCa> TestCa::Create(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  // An error here is ignored; openssl then cannot write its files and Create returns nothing.
  std::filesystem::create_directories(folder, ec);
  const std::string base = (folder / name).string();
  TestCa ca;
  ca.caCert = base + "-ca.pem";
  ca.caKey = base + "-ca.key";
  ca.folder = folder.string();
  // -nodes leaves the key unencrypted so a server can load it without a pass phrase; the CA may
  // sign only certificates and CRLs.
  const std::vector<std::string> makeCa = {
      "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
      "-nodes", "-keyout", ca.caKey, "-out", ca.caCert, "-days", "2", "-subj", "/CN=Test CA " + name,
      "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"};
  if (RunProgram(makeCa, base + "-openssl.log") != 0) return std::nullopt;
  auto server = ca.Issue(name + "-server", "IP:127.0.0.1,DNS:localhost");
  if (!server) return std::nullopt;
  ca.serverCert = server->cert;
  ca.serverKey = server->key;
  return ca;
}

std::optional<TestCa::Issued> TestCa::Issue(const std::string& name,
                                            const std::string& subjectAltName) const {
  const std::string base = (std::filesystem::path(folder) / name).string();
  Issued issued{base + ".pem", base + ".key"};
  const std::string csr = base + ".csr", ext = base + "-ext.cnf", log = base + "-openssl.log";
  {
    // The extension file that x509 -extfile reads marks the certificate as a non-CA server
    // certificate with the given subjectAltName.
    std::ofstream out(ext);
    out << "subjectAltName=" << subjectAltName << "\n"
        << "basicConstraints=CA:FALSE\n"
        << "keyUsage=digitalSignature,keyEncipherment\n"
        << "extendedKeyUsage=serverAuth\n";
  }
  // First a new key and signing request, then the CA signs it; -CAcreateserial makes the CA's
  // serial file on the first issue. Both steps log to one file, and the first failure ends the
  // chain.
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", issued.key, "-out", csr, "-subj", "/CN=" + name},
      {"openssl", "x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
       "-out", issued.cert, "-days", "2", "-extfile", ext},
  };
  for (const auto& step : steps) {
    if (RunProgram(step, log) != 0) return std::nullopt;
  }
  return issued;
}

}  // namespace testpeer
