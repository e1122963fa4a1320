/*
 * Opens or creates files for writing in place and enters them in the file table. The number is
 * claimed before the disk is touched, so a refused number leaves no new file behind. CreateInPlace
 * falls back on OpenInPlace when the new file's mode would deny its owner.
 */
#include "support/files/writable_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "support/access/directory_listing.h"
#include "support/access/open_policy.h"
#include "support/access/os_error.h"

namespace heraldn {

namespace {

// The creator owns a new file, so its owner bits tell what a new open would be let do.
bool OwnerMay(const struct stat& info, int flags) {
  // The access mode is a value, not single bits, hence the mask. For O_RDWR a file of mode 0400
  // fails, as 0400 & 0600 is 0400.
  const mode_t needed = (flags & O_ACCMODE) == O_RDWR ? (S_IRUSR | S_IWUSR) : S_IWUSR;
  return (info.st_mode & needed) == needed;
}

}  // namespace

Fd OpenWritable(const ResolvedName& name, int flags, int& refused, SourcePlace where) {
  refused = 0;
  Fd fd(open(name.path.c_str(), flags | O_CREAT | OpenFlagsFor(name), 0666));
  if (fd) {
    NoteCreated(name.path);
    return fd;
  }
  // Saved because the second open may change errno; if that fails too, the first error is
  // reported.
  int error = errno;
  if (RefusesWriting(error)) {
    Fd readOnly(open(name.path.c_str(), O_RDONLY | OpenFlagsFor(name)));
    if (readOnly) {
      refused = error;
      return readOnly;
    }
  }
  FileErrorStop(error, FileAction::kCreate, name, where);
}

OpenFile& OpenInPlace(const ResolvedName& name, int number, FileKind kind, int flags,
                      SourcePlace where) {
  ClaimFileNumber(number, where);
  RefuseIfOpen(name, where);
  int refused = 0;
  Fd fd = OpenWritable(name, flags, refused, where);
  OpenFile& entry = RegisterFile(number, kind, std::move(fd), name, where);
  entry.refusedWriting = refused;
  return entry;
}

OpenFile& CreateInPlace(const ResolvedName& name, int number, FileKind kind, int flags,
                        SourcePlace where) {
  ClaimFileNumber(number, where);
  Fd fd = CreateExclusively(name, flags & O_ACCMODE);
  if (!fd) FileErrorStop(errno, FileAction::kCreate, name, where);
  NoteCreated(name.path);
  // A new inode: no file open in the run can be this one.
  struct stat info;
  if (fstat(fd.get(), &info) == 0 && OwnerMay(info, flags)) {
    return RegisterFile(number, kind, std::move(fd), name, info);
  }
  // The descriptor from creation could still write despite the mode. Reopening applies the mode,
  // so the entry may end up read-only with its refusal kept.
  fd.Close();
  return OpenInPlace(name, number, kind, flags, where);
}

}  // namespace heraldn
