/*
 * Drops a root process to the user who owns the current directory, or keeps root under stricter
 * file rules when root owns it. A process whose effective uid is not 0 passes through unchanged.
 * Supplementary groups go first, then the gid, then the uid, because setuid gives up the right to
 * change the others. A refused step ends in SwitchFailed, which never returns.
 */
#include "support/access/board_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/access/file_names.h"
#include "support/access/open_policy.h"
#include "support/access/root_trust.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

[[noreturn]] void SwitchFailed(const char* call, uid_t owner, SourcePlace where) {
  // Saved first, since building the message may change errno.
  int error = errno;
  ErrorStop(kPermissionDenied,
            {"", 0, error,
             std::string("cannot act as the board's owner (uid ") + std::to_string(owner) +
                 "): " + call + ": " + std::strerror(error)},
            where);
}

}  // namespace

void ActAsBoardOwner(SourcePlace where) {
  if (geteuid() != 0) return;
  struct stat board;
  if (stat(".", &board) != 0) return;
  if (board.st_uid == 0) {
    // Root's own board: root stays root, so nothing another user could write is
    // trusted, the directory first, and no link is followed anywhere.
    RequireRootAlone(board, BoardDirectoryText(), where);
    TrustOnlyRoot(true);
    RefuseLinksEverywhere(true);
    return;
  }
  const uid_t owner = board.st_uid;
  // Stands only if the owner has no passwd entry; otherwise the login group replaces it.
  gid_t group = board.st_gid;
  std::string name = "uid " + std::to_string(owner);
  errno = 0;
  if (passwd* entry = getpwuid(owner)) {
    group = entry->pw_gid;
    name = entry->pw_name;
    if (initgroups(entry->pw_name, group) != 0) SwitchFailed("initgroups", owner, where);
  } else if (setgroups(0, nullptr) != 0) {
    // Without an account name to look up, root's supplementary groups are emptied, not inherited.
    SwitchFailed("setgroups", owner, where);
  }
  if (setgid(group) != 0) SwitchFailed("setgid", owner, where);
  if (setuid(owner) != 0) SwitchFailed("setuid", owner, where);
  // Root's rights must be gone for good, not only set aside.
  if (getuid() != owner || geteuid() != owner || setuid(0) == 0) {
    // A setuid(0) that succeeds sets no errno, so SwitchFailed is given one to report.
    errno = EPERM;
    SwitchFailed("setuid", owner, where);
  }
  Note("the board directory " + BoardDirectoryText() + " belongs to " + name +
       ", so this run acts as that user (uid " + std::to_string(owner) + ", gid " +
       std::to_string(group) + ")");
}

}  // namespace heraldn
