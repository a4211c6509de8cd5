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

// Reads "port N" from the first lines a peer program wrote to outputPath, waiting up to
// timeoutMs for it; 0 when none came.
int ReadPortLine(const std::string& outputPath, int timeoutMs = 10000);

// Starts a peer program (our emulators print "port N" once they listen) with its output in
// outputPath and waits for its port; the process id, or -1. *port is 0 when no port line came.
pid_t StartPeerProgram(const std::vector<std::string>& argv, const std::string& outputPath, int* port,
                       int timeoutMs = 10000);

// Sends SIGTERM to that process id, then SIGKILL after up to 2 s; reaps it.
void StopProgram(pid_t pid);

// A TCP port on 127.0.0.1 that was free a moment ago (bound with port 0 and released).
int FreeLoopbackPort();

// Waits (up to timeoutMs) until 127.0.0.1:port accepts a connection.
bool WaitForPort(int port, int timeoutMs = 5000);

}  // namespace testsupport
