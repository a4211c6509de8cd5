// The engine's requests to the management center, through the process's HTTP client. Each
// returns true only for a completed transfer with HTTP 200. Any thread (each request has its own
// transfer handle).
#pragma once

#include <string>

namespace center {

// GET with the client's retries; `out` receives the body.
bool Get(const std::string& url, std::string* out, bool useProxy);
// GET for worker threads: no log lines; on failure `out` holds "<status>:<last body>".
bool GetQuiet(const std::string& url, std::string* out);
// POST; `out` receives the answer also when the status is not 200.
bool Post(const std::string& url, std::string* out, bool useProxy, const std::string& body);

}  // namespace center
