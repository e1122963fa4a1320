// One run at a time in a directory: cron and the sysop may start the generator at
// once, and two runs would share the work files and the maintenance's files. The
// lock is advisory, on the directory itself, so no file appears for it.
#pragma once

#include "support/os/fd.h"

namespace heraldn {

inline constexpr int kDefaultLockWaitSeconds = 600;

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() { Release(); }

  // Waits at most waitSeconds for another run in the current directory to end (0:
  // not at all), with a note after the first second; false when the time ran out.
  // A directory that cannot be opened for the lock is run without it. While held,
  // the lock's descriptor is the board directory's (support/os/board_directory);
  // after a wait, the directories are listed anew.
  bool Acquire(int waitSeconds = kDefaultLockWaitSeconds);
  void Release();

 private:
  Fd fd_;
};

}  // namespace heraldn
