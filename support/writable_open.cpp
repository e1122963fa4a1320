/*
 * Opens a file for writing where it stands, creating it if missing, and falls back to reading when
 * writing is refused. OpenInPlace claims the number and checks the name before OpenWritable
 * touches the disk, then registers the descriptor and records the refusal in its entry.
 */
#include "support/writable_open.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "support/directory_listing.h"
#include "support/open_policy.h"
#include "support/os_error.h"

namespace heraldn {

namespace {}  // namespace

Fd OpenWritable(const ResolvedName& name, int flags, int& refused, SourcePlace where) {
  refused = 0;
  Fd fd(open(name.path.c_str(), flags | O_CREAT | OpenFlagsFor(name), 0666));
  if (fd) {
    NoteCreated(name.path);
    return fd;
  }
  // Saved at once, because the second open may overwrite errno, and the error reported must be
  // that of the first.
  int error = errno;
  if (RefusesWriting(error)) {
    Fd readOnly(open(name.path.c_str(), O_RDONLY | OpenFlagsFor(name)));
    if (readOnly) {
      refused = error;
      return readOnly;
    }
  }
  // No return follows, so this call must not come back.
  FileErrorStop(error, FileAction::kCreate, name, where);
}

OpenFile& OpenInPlace(const ResolvedName& name, int number, FileKind kind, int flags,
                      SourcePlace where) {
  ClaimFileNumber(number, where);
  RefuseIfOpen(name, where);
  int refused = 0;
  Fd fd = OpenWritable(name, flags, refused, where);
  // A descriptor opened for reading only, after writing was refused, keeps no flag.
  const int keptFlags = refused != 0 ? 0 : flags & O_APPEND;
  OpenFile& entry = RegisterFile(number, kind, std::move(fd), name, keptFlags, where);
  entry.refusedWriting = refused;
  return entry;
}

}  // namespace heraldn
