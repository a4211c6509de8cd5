// Fresh easy handles run through the calling thread's connection caches (multi handles), and the
// pool that hands an ended thread's caches on.
#include "foundation/HttpEasyHandle.h"

#include <mutex>
#include <string>
#include <vector>

#include "foundation/HttpTrustStore.h"
#include "foundation/Logger.h"

namespace http {

namespace {

// A connection cache: a multi handle and the trust key its connections were verified under.
struct Cache {
  CURLM* multi = nullptr;
  std::string trustKey;
};

void Drop(Cache& cache) {
  if (cache.multi != nullptr) curl_multi_cleanup(cache.multi);  // closes its connections
  cache.multi = nullptr;
}

// Caches of ended threads, per trust scope, for the next thread that needs one: worker threads
// come and go (a pull starts ten for every pass), and a cache handed on keeps its live
// connections, so a new worker does not open a connection and redo the handshake. At most
// kPooledPerScope wait; more are cleaned up. Never destroyed (threads may end while the process
// ends); any thread, under its mutex.
constexpr size_t kPooledPerScope = 16;

struct CachePool {
  std::mutex mutex;
  std::vector<Cache> free[2];
};

CachePool& Pool() {
  static CachePool* const pool = new CachePool;
  return *pool;
}

// A pooled cache made under trustKey, or one without a multi handle. Caches made under another
// key are dropped on the way.
Cache TakePooled(int slot, const std::string& trustKey) {
  std::vector<Cache> stale;
  Cache found;
  {
    CachePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    std::vector<Cache>& free = pool.free[slot];
    while (!free.empty() && found.multi == nullptr) {
      if (free.back().trustKey == trustKey) {
        found = std::move(free.back());
      } else {
        stale.push_back(std::move(free.back()));
      }
      free.pop_back();
    }
  }
  for (Cache& cache : stale) Drop(cache);
  return found;
}

void ReturnPooled(int slot, Cache& cache) {
  {
    CachePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.free[slot].size() < kPooledPerScope) {
      pool.free[slot].push_back(std::move(cache));
      cache.multi = nullptr;
      return;
    }
  }
  Drop(cache);
}

// The calling thread's caches, one per trust scope, taken from the pool when the thread first
// needs one and handed back to it when the thread ends.
struct ThreadCaches {
  Cache caches[2];
  bool inUse[2] = {false, false};
  ~ThreadCaches() {
    for (int slot = 0; slot < 2; ++slot) {
      if (caches[slot].multi != nullptr) ReturnPooled(slot, caches[slot]);
    }
  }
};

ThreadCaches& Caches() {
  thread_local ThreadCaches caches;
  return caches;
}

// Leases the thread's cache of a scope, made under the scope's current trust; false when it is
// in use further up the thread or no multi handle could be made.
bool LeaseCache(int slot, Trust trust) {
  ThreadCaches& caches = Caches();
  if (caches.inUse[slot]) return false;
  Cache& cache = caches.caches[slot];
  std::string key = TrustKey(trust);
  if (cache.multi != nullptr && cache.trustKey != key) {
    Logger::WriteA(LogLevel::Debug, "the %s trust changed: the thread's kept connections of that scope are closed",
                   trust == Trust::Center ? "center" : "system");
    Drop(cache);
  }
  if (cache.multi == nullptr) cache = TakePooled(slot, key);
  if (cache.multi == nullptr) {
    cache.multi = curl_multi_init();
    cache.trustKey = std::move(key);
  }
  if (cache.multi == nullptr) return false;
  caches.inUse[slot] = true;
  return true;
}

// One transfer through a multi handle, as curl_easy_perform runs it through its own.
CURLcode RunThrough(CURLM* multi, CURL* handle) {
  if (curl_multi_add_handle(multi, handle) != CURLM_OK) return CURLE_FAILED_INIT;
  int running = 1;
  CURLMcode mc = CURLM_OK;
  while (mc == CURLM_OK) {
    mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK || running == 0) break;
    mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  CURLcode rc = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_RECV_ERROR;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle) rc = message->data.result;
  }
  curl_multi_remove_handle(multi, handle);  // a reusable connection stays in the multi's cache
  return rc;
}

}  // namespace

EasyHandle::EasyHandle(Trust trust, bool keepConnections) {
  handle_ = curl_easy_init();
  const int slot = trust == Trust::Center ? 1 : 0;
  if (handle_ != nullptr && keepConnections && LeaseCache(slot, trust)) slot_ = slot;
}

EasyHandle::~EasyHandle() {
  if (handle_ != nullptr) {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);  // callers' buffers may be gone already
    curl_easy_cleanup(handle_);
  }
  if (slot_ >= 0) Caches().inUse[slot_] = false;
  if (headers_ != nullptr) curl_slist_free_all(headers_);
}

void EasyHandle::SetHeaders(curl_slist* headers) {
  if (headers_ != nullptr) curl_slist_free_all(headers_);
  headers_ = headers;
  if (handle_ != nullptr && headers_ != nullptr) curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

CURLcode EasyHandle::Run() {
  if (handle_ == nullptr || ran_) return CURLE_FAILED_INIT;
  ran_ = true;
  if (slot_ < 0) return curl_easy_perform(handle_);
  return RunThrough(Caches().caches[slot_].multi, handle_);
}

}  // namespace http
