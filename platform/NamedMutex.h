// A mutex shared between processes by name, standing in for a named system mutex: an exclusive
// flock on a lock file "<name>.lock" in $XDG_RUNTIME_DIR (else the temporary folder). The kernel
// drops the lock when its holder ends, so a lock is never left held by a dead process; an owner
// that ended without Release is still recognised (Wait reports Abandoned) because Release empties
// the owner mark that Acquire writes into the file. One object per thread of use; not shared.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class NamedMutex {
 public:
  enum class CreateResult { Failed, Created, AlreadyExists };
  enum class WaitResult { Acquired, Abandoned, Timeout, Failed };

  NamedMutex() = default;
  ~NamedMutex();  // closes without releasing (like a process that ends holding the mutex)
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Opens (creating) the lock file and tries to own it at once. `folder` empty: the default folder.
  // Created: this object owns the mutex. AlreadyExists: another holder owns it; the file stays
  // open so Wait can take it over. Failed: no file could be opened (logged); no guard.
  CreateResult Create(const std::string& name, const std::string& folder = std::string());
  // Waits up to `timeoutMs` for the current owner to let go (polled every 20 ms).
  WaitResult Wait(uint32_t timeoutMs);
  // Gives up ownership (clears the owner mark); the file stays open.
  void Release();
  // Closes the file; a still-held lock is dropped without clearing the mark.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  bool Owns() const { return owned_; }
  const std::string& Path() const { return path_; }
  // Why the last Create or Wait failed (errno text), for the caller's log line.
  const std::string& LastError() const { return error_; }

  // $XDG_RUNTIME_DIR when set and a folder, else $TMPDIR, else /tmp.
  static std::string DefaultFolder();

 private:
  bool TryLock();
  // Reads the owner mark and writes our own; true when the mark was empty (a clean hand-over).
  bool TakeOwnerMark();

  int fd_ = -1;
  bool owned_ = false;
  std::string path_;
  std::string error_;
};

}  // namespace platform
