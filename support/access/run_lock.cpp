/*
 * Takes an advisory flock on the current directory by trying without blocking, sleeping briefly
 * and trying again until a deadline. Once the lock is won, its descriptor is handed on as the
 * board directory's, and Release takes that back before closing it. False means only that the time
 * ran out: a failed open or an unexpected flock error lets the run go on without the lock.
 */
#include "support/access/run_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>

#include "support/access/directory_listing.h"
#include "support/access/file_names.h"
#include "support/os/board_directory.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

constexpr int kPollMilliseconds = 50;
constexpr auto kNoteAfter = std::chrono::seconds(1);

}  // namespace

bool RunLock::Acquire(int waitSeconds) {
  if (fd_) return true;
  fd_ = Fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd_) return true;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(waitSeconds);
  bool noted = false;
  bool waited = false;
  for (;;) {
    if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      HoldBoardDirectory(fd_.get());
      // The run that held the board may have changed what was listed before.
      if (waited) ForgetListings();
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      Release();
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // Checked after a failed try, so a wait of 0 still makes one attempt.
    if (now >= deadline) {
      Release();
      return false;
    }
    if (!noted && now - start >= kNoteAfter) {
      Note("waiting for the run in progress in " + BoardDirectoryText());
      noted = true;
    }
    waited = true;
    poll(nullptr, 0, kPollMilliseconds);
  }
}

void RunLock::Release() {
  if (!fd_) return;
  LetGoOfBoardDirectory(fd_.get());
  fd_.Close();  // closing the only descriptor releases the lock
}

}  // namespace heraldn
