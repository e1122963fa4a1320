/*
 * Holds an exclusive flock on the working directory for as long as fd_ is open.
 */
#include "support/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace heraldn {

void RunLock::Acquire() {
  if (fd_ >= 0) return;
  fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    // A signal ends the wait early, so EINTR tries again.
    if (errno != EINTR) {
      Release();
      return;
    }
  }
}

void RunLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor releases the lock
  fd_ = -1;
}

}  // namespace heraldn
