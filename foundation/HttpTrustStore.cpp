// The trust scopes' shared certificate stores.
#include "foundation/HttpTrustStore.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "foundation/HttpSettings.h"
#include "foundation/Logger.h"

namespace http {
namespace {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

X509_STORE* BuildStore(const std::string& caFile) {
  X509_STORE* fresh = X509_STORE_new();
  if (fresh == nullptr) return nullptr;
  if (X509_STORE_set_default_paths(fresh) != 1) {
    Logger::WriteA(LogLevel::Error, "load the system's CA certificates failed");
  }
  if (!caFile.empty() && X509_STORE_load_file(fresh, caFile.c_str()) != 1) {
    Logger::WriteA(LogLevel::Error, "load CA file [%s] failed", caFile);
  }
  return fresh;
}

struct CachedStore {
  std::mutex mutex;
  X509_STORE* store = nullptr;  // the cache's own reference
  std::string key;
};

// The store's sources: the CA file (center scope) and the key made of it and the environment.
std::string KeyOf(const std::string& caFile) {
  return FileIdentity(caFile) + "\n" + FileIdentity(EnvironmentText("SSL_CERT_FILE")) + "\n" + EnvironmentText("SSL_CERT_DIR");
}

std::string CaFileOf(Trust trust) { return trust == Trust::Center ? ConfiguredCaFile() : std::string(); }

}  // namespace

std::string TrustKey(Trust trust) { return KeyOf(CaFileOf(trust)); }

X509_STORE* TrustStoreReference(Trust trust) {
  // Never destroyed: detached workers may still make a handshake while the process ends.
  static CachedStore* const scopes = new CachedStore[2];
  CachedStore& cached = scopes[trust == Trust::Center ? 1 : 0];
  const std::string caFile = CaFileOf(trust);
  const std::string key = KeyOf(caFile);
  std::lock_guard<std::mutex> lock(cached.mutex);
  if (cached.store == nullptr || cached.key != key) {
    X509_STORE* fresh = BuildStore(caFile);
    if (fresh == nullptr) return nullptr;
    // Contexts that took the old store keep their own references; this only drops the cache's.
    if (cached.store != nullptr) X509_STORE_free(cached.store);
    cached.store = fresh;
    cached.key = key;
  }
  // Taken under the lock: another thread may replace (and release) the store right after.
  if (X509_STORE_up_ref(cached.store) != 1) return nullptr;
  return cached.store;
}

}  // namespace http
