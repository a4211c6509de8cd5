// One libcurl easy handle for one transfer, and the kept connections it runs through. libcurl
// keeps a finished transfer's connection in the connection cache of the multi handle that ran
// it; each thread has one multi handle per trust scope (a connection verified for one scope never
// serves the other), and every request is a fresh easy handle run through it, so no state of one
// transfer reaches the next (libcurl 7.88 mishandles an easy handle that serves a second
// transfer). A scope's kept connections are dropped as soon as what its trust store is built
// from changes (the CA file, the machine store's environment), so a connection verified under an
// earlier CA never serves a later request. A thread that ends hands its multi handles to a small
// pool that the next new thread takes them from. Used by HttpClient and the object-store client;
// per-request objects, any thread (a thread uses only its own multi handles).
#pragma once

#include <curl/curl.h>

#include "foundation/HttpClient.h"

namespace http {

class EasyHandle {
 public:
  // A fresh easy handle. With keepConnections it runs through the calling thread's connection
  // cache of that scope, unless that is in use by a request further up the same thread (then, as
  // without keepConnections, it makes its own connection and closes it at the end).
  explicit EasyHandle(Trust trust, bool keepConnections = true);
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  CURL* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Takes ownership of a header list built with curl_slist_append.
  void SetHeaders(curl_slist* headers);

  // Runs the handle's one transfer (a blocking curl_easy_perform in effect). A handle serves
  // one transfer only: a second call fails with CURLE_FAILED_INIT and sends nothing. A kept
  // connection found dead before any answer byte (the server closed it, or it went stale) is
  // replaced by libcurl itself, which makes the request again on a new one; a time-out or a
  // failed connect is never tried again here.
  CURLcode Run();

 private:
  CURL* handle_ = nullptr;
  int slot_ = -1;  // the trust scope whose thread cache this handle leases, or -1
  bool ran_ = false;
  curl_slist* headers_ = nullptr;
};

}  // namespace http
