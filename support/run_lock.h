// One run at a time in a directory: cron and the sysop may start the generator at
// once, and two runs would share the work files and the maintenance's files. The
// lock is advisory, on the directory itself, so no file appears for it.
#pragma once

namespace heraldn {

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() { Release(); }

  // Waits until no other run holds the current directory. A directory that cannot
  // be opened for the lock is run without it.
  void Acquire();
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace heraldn
