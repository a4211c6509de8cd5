// Runs a bound httplib server's accept loop on its own thread, so that stop() always ends it.
// Called by the thread that starts and later stops the peer.
#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace testpeer {

// Starts the accept loop of `server` (already bound) on *thread and waits, bounded, until it
// runs. The library's stop() does nothing before that point, and the thread would then stay in
// accept() for good: a peer stopped right after its start would hang its test at the join.
inline bool ListenOnThread(httplib::Server& server, std::thread* thread) {
  *thread = std::thread([&server] { server.listen_after_bind(); });
  for (int i = 0; i < 5000 && !server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return server.is_running();
}

}  // namespace testpeer
