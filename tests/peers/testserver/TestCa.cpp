// Test CA through the openssl command: P-256 keys (quick to make), a CA with keyCertSign and a
// server certificate with subjectAltName IP:127.0.0.1 and DNS:localhost, valid for two days.
#include "tests/peers/testserver/TestCa.h"

#include <fstream>

#include "tests/support/Subprocess.h"

namespace testpeer {

using testsupport::RunProgram;

std::optional<TestCa> TestCa::Create(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string base = (folder / name).string();
  TestCa ca{base + "-ca.pem", base + "-server.pem", base + "-server.key"};
  const std::string caKey = base + "-ca.key", csr = base + "-server.csr", ext = base + "-ext.cnf";
  const std::string log = base + "-openssl.log";
  {
    std::ofstream out(ext);
    out << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
        << "basicConstraints=CA:FALSE\n"
        << "keyUsage=digitalSignature,keyEncipherment\n"
        << "extendedKeyUsage=serverAuth\n";
  }
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", caKey, "-out", ca.caCert, "-days", "2", "-subj", "/CN=Test CA " + name,
       "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", ca.serverKey, "-out", csr, "-subj", "/CN=localhost"},
      {"openssl", "x509", "-req", "-in", csr, "-CA", ca.caCert, "-CAkey", caKey, "-CAcreateserial",
       "-out", ca.serverCert, "-days", "2", "-extfile", ext},
  };
  for (const auto& step : steps) {
    if (RunProgram(step, log) != 0) return std::nullopt;
  }
  return ca;
}

}  // namespace testpeer
