/*
 * Keeps the run's own file names and the link switch, from which OpenFlagsFor works out what to
 * add to an open, creates new files exclusively, and judges by its descriptor what an open
 * reached.
 */
#include "support/access/open_policy.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "support/access/directory_listing.h"
#include "support/access/os_error.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

std::vector<std::string> ownFileNames;
bool refuseLinks = false;

}  // namespace

void SetOwnFileNames(std::vector<std::string> names) {
  ownFileNames = std::move(names);
  StartListingForRun();
}

bool IsOwnFileName(std::string_view component) {
  for (const std::string& name : ownFileNames) {
    if (SameNameIgnoringCase(component, name)) return true;
  }
  return false;
}

void RefuseLinksEverywhere(bool refuse) { refuseLinks = refuse; }

int OpenFlagsFor(const ResolvedName& name) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (refuseLinks || IsOwnFileName(LastComponent(name))) flags |= O_NOFOLLOW;
  return flags;
}

Fd CreateExclusively(const ResolvedName& name, int flags) {
  // O_EXCL makes the open fail when the name is taken, so an existing file is never reused.
  return Fd(open(name.path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

struct stat RequireRegularFile(const Fd& fd, const ResolvedName& name, SourcePlace where) {
  struct stat info;
  // Asking the descriptor, not the path, means a rename after the open cannot change which file is
  // judged.
  if (fstat(fd.get(), &info) != 0) FileErrorStop(errno, FileAction::kOpen, name, where);
  if (S_ISDIR(info.st_mode)) {
    FileStop(kPathFileAccessError, name, "is a directory, not a file", where);
  }
  if (!S_ISREG(info.st_mode)) {
    FileStop(kPathFileAccessError, name, "is a FIFO, device or socket, not a file", where);
  }
  return info;
}

}  // namespace heraldn
