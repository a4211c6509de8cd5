// Starting helper programs from tests (openssl, tinyproxy, microsocks, curl, md5sum, ...) with a
// fixed argument list (no shell), waiting for them, and stopping them by process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Runs the program to its end; its exit code, or -1 when it could not start. Output goes to the
// file outputPath when given, else to /dev/null.
int RunProgram(const std::vector<std::string>& argv, const std::string& outputPath = "");

// Starts the program in the background; its process id, or -1.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& outputPath = "");

// Sends SIGTERM to that process id, then SIGKILL after up to 2 s; reaps it.
void StopProgram(pid_t pid);

// A TCP port on 127.0.0.1 that was free a moment ago (bound with port 0 and released).
int FreeLoopbackPort();

// Waits (up to timeoutMs) until 127.0.0.1:port accepts a connection.
bool WaitForPort(int port, int timeoutMs = 5000);

}  // namespace testsupport
