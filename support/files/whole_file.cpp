/*
 * Acts on files by path, from existence tests and deletion to truncation, renaming and directory
 * syncs. The string_view overloads resolve the name once and hand on the ResolvedName, whose path
 * the system calls then use. Failures end in FileErrorStop, FileStop or ErrorStop, and the code
 * after such a call relies on it not returning; the queries answer false or a default state
 * instead. Removing an own file and checking that it could be removed share HandleOwnFile, so both
 * look at the same entries.
 */
#include "support/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/access/directory_listing.h"
#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/file_table.h"
#include "support/os/board_directory.h"
#include "support/os/fd.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

// A file this user may not write is read-only, and a read-only file is not
// deleted, even where the directory would let it go.
void RefuseReadOnlyDelete(const ResolvedName& name, SourcePlace where) {
  // AT_EACCESS asks for the effective user, the one unlink acts as. An errno that RefusesWriting
  // does not count as a refusal passes here.
  if (faccessat(AT_FDCWD, name.path.c_str(), W_OK, AT_EACCESS) != 0 && RefusesWriting(errno)) {
    FileErrorStop(errno, FileAction::kDelete, name, where);
  }
}

ResolvedName DirectoryOf(const ResolvedName& name) {
  ResolvedName directory = name;
  std::string last;
  SplitPath(name.path, directory.path, last);
  // An empty path would make stat and open fail; "." works for both, and HeldDirectoryFd knows it
  // as the board directory.
  if (directory.path.empty()) directory.path.assign(1, '.');
  return directory;
}

Fd OpenExisting(const ResolvedName& name, int flags, FileAction action, SourcePlace where) {
  Fd fd(open(name.path.c_str(), flags | OpenFlagsFor(name)));
  if (!fd) {
    // ENOENT also comes from a missing directory on the path or a dangling link, so these count as
    // file not found too.
    if (errno == ENOENT) FileStop(kFileNotFound, name, "the file does not exist", where);
    FileErrorStop(errno, action, name, where);
  }
  // The check gets the open descriptor, so it concerns the very file that will be read or cut,
  // even if the name has since come to mean another.
  RequireRegularFile(fd, name, where);
  return fd;
}

}  // namespace

bool FileExists(std::string_view name, SourcePlace where) {
  return FileExists(ResolveName(name, where));
}

bool FileExists(const ResolvedName& name) {
  struct stat info;
  // stat follows links: a link to a regular file counts, a dangling one does not.
  return stat(name.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {
void HandleOwnFile(const ResolvedName& name, bool remove, SourcePlace where);
}  // namespace

void RemoveOwnFile(std::string_view name, SourcePlace where) {
  RemoveOwnFile(ResolveName(name, where), where);
}

void RemoveOwnFile(const ResolvedName& name, SourcePlace where) {
  // Finding no entry is no error; the name is then noted as removed all the same. A refusal stops
  // before the note is made.
  HandleOwnFile(name, true, where);
  // The disk was read for every spelling and each one found is gone.
  NoteRemoved(name.path);
}

void CheckDeletable(const ResolvedName& name, SourcePlace where) {
  RefuseReadOnlyDelete(name, where);
}

void CheckOwnFileRemovable(const ResolvedName& name, SourcePlace where) {
  HandleOwnFile(name, false, where);
}

void CheckWritable(const ResolvedName& name, SourcePlace where) {
  struct stat info;
  if (stat(name.path.c_str(), &info) != 0) return;
  // The kind is settled before the permission, because faccessat would let a writable directory or
  // FIFO pass.
  if (S_ISDIR(info.st_mode))
    FileStop(kPathFileAccessError, name, "is a directory, not a file", where);
  if (!S_ISREG(info.st_mode)) {
    FileStop(kPathFileAccessError, name, "is a FIFO, device or socket, not a file", where);
  }
  RefuseReadOnly(name, where);
}

namespace {

// Removes, or with remove false only checks that it could remove, every case
// variant of an own file.
void HandleOwnFile(const ResolvedName& name, bool remove, SourcePlace where) {
  const ResolvedName directory = DirectoryOf(name);
  const std::string_view component = LastComponent(name);
  std::vector<std::string> spellings;
  // Names are gathered first and acted on after the listing, so the directory does not change
  // while it is read. entry.name is a view into the listing's buffer and must be copied. For
  // "Log.dat", both "LOG.DAT" and "log.dat" would be gathered.
  ForEachDirectoryEntry(directory.path, [&](const DirectoryEntry& entry) {
    if (SameNameIgnoringCase(entry.name, component)) spellings.emplace_back(entry.name);
  });
  std::vector<ResolvedName> found;
  found.reserve(spellings.size());
  for (const std::string& spelling : spellings) found.push_back(ResolveBeside(name, spelling));
  for (const ResolvedName& entry : found) {
    struct stat info;
    // An entry that vanished since the listing needs no removing.
    if (lstat(entry.path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      // A link is unlinked directly, since the write check in DeleteFile would follow it and judge
      // the target. Only the link goes; its target stays.
      if (remove && unlink(entry.path.c_str()) != 0) {
        FileErrorStop(errno, FileAction::kDelete, entry, where);
      }
    } else if (S_ISREG(info.st_mode)) {
      if (remove) {
        DeleteFile(entry, where);
      } else {
        RefuseReadOnlyDelete(entry, where);
      }
    } else {
      // Entries are handled in listing order, so when removing, those before a refused one are
      // already gone.
      FileStop(kPathFileAccessError, entry,
               "is no file of this run's (a directory, FIFO or device stands at its name)", where);
    }
  }
}

}  // namespace

void CreateOwnFile(std::string_view name, SourcePlace where) {
  ResolvedName resolved = ResolveName(name, where);
  Fd fd = CreateExclusively(resolved, O_WRONLY);
  if (!fd) FileErrorStop(errno, FileAction::kCreate, resolved, where);
  // Closed by hand because the destructor would drop the error of a failed close.
  int error = fd.Close();
  if (error != 0) FileErrorStop(error, FileAction::kCreate, resolved, where);
}

OwnFileState OwnFileStateOf(std::string_view name, SourcePlace where) {
  ResolvedName resolved = ResolveName(name, where);
  OwnFileState state;
  struct stat info;
  // lstat describes a link itself, so a link gives exists true, regular false and the link's own
  // owner.
  if (lstat(resolved.path.c_str(), &info) != 0) return state;
  state.exists = true;
  state.regular = S_ISREG(info.st_mode);
  state.owner = info.st_uid;
  return state;
}

void RefuseReadOnly(const ResolvedName& name, SourcePlace where) {
  // Stricter than RefuseReadOnlyDelete: here every errno but ENOENT stops, not just those
  // RefusesWriting names.
  if (faccessat(AT_FDCWD, name.path.c_str(), W_OK, AT_EACCESS) == 0) return;
  if (errno == ENOENT) return;  // nothing there to refuse
  FileErrorStop(errno, FileAction::kReplace, name, where);
}

bool DirectoryOfExists(const ResolvedName& name) {
  struct stat info;
  return stat(DirectoryOf(name).path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSpecialFile(const ResolvedName& name) {
  struct stat info;
  return stat(name.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool IsDanglingLink(const ResolvedName& name) {
  struct stat info;
  // The order matters, as both calls fill info: the link test must read it before stat follows the
  // link. A link that loops also counts as dangling.
  return lstat(name.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
         stat(name.path.c_str(), &info) != 0;
}

void DeleteFile(std::string_view name, SourcePlace where) {
  DeleteFile(ResolveName(name, where), where);
}

void DeleteFile(const ResolvedName& name, SourcePlace where) {
  // The system would let an open file be unlinked, so the refusal has to come from here, before
  // anything is touched.
  RefuseIfOpen(name, where);
  struct stat info;
  if (lstat(name.path.c_str(), &info) != 0) {
    FileStop(kFileNotFound, name, "cannot delete it: the file does not exist", where);
  }
  if (S_ISDIR(info.st_mode)) {
    FileStop(kPathFileAccessError, name, "cannot delete it: it is a directory", where);
  }
  RefuseReadOnlyDelete(name, where);
  if (unlink(name.path.c_str()) != 0) FileErrorStop(errno, FileAction::kDelete, name, where);
}

Text ReadFileBytes(std::string_view name, std::int64_t position, SourcePlace where) {
  if (position < 1) ErrorStop(kBadRecordNumber, where);
  ResolvedName resolved = ResolveName(name, where);
  Fd fd = OpenExisting(resolved, O_RDONLY, FileAction::kOpen, where);
  Text bytes;
  char chunk[4096];
  // Positions count from 1 and offsets from 0. For a 5000-byte file and position 1, the reads give
  // 4096, 904 and then 0 bytes, which ends the loop; a position beyond the end gives 0 at once and
  // an empty text.
  std::int64_t offset = position - 1;
  for (;;) {
    ssize_t got = fd.ReadAt(offset, chunk, sizeof chunk);
    // ReadAt returns minus the errno, so the code is taken from got and not from errno.
    if (got < 0) FileErrorStop(static_cast<int>(-got), FileAction::kRead, resolved, where);
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
  return bytes;
}

void CutFile(std::string_view name, std::int64_t length, SourcePlace where) {
  ResolvedName resolved = ResolveName(name, where);
  RefuseIfOpen(resolved, where);
  Fd fd = OpenExisting(resolved, O_WRONLY, FileAction::kWrite, where);
  struct stat info;
  int error = 0;
  if (fstat(fd.get(), &info) != 0) {
    // The size test keeps ftruncate from lengthening a file with zeros: with length 100, a file of
    // 120 bytes is cut and one of 80 stays. The sync runs in both cases, but not after a failed
    // step.
    error = errno;
  } else if (info.st_size > length && ftruncate(fd.get(), static_cast<off_t>(length)) != 0) {
    error = errno;
  } else {
    error = SyncFd(fd.get());
  }
  int closeError = fd.Close();
  // The first error wins; a failed close is reported only when all before it worked.
  if (error == 0) error = closeError;
  if (error != 0) FileErrorStop(error, FileAction::kWrite, resolved, where);
}

FileIdentity IdentityOf(std::string_view name, SourcePlace where) {
  ResolvedName resolved = ResolveName(name, where);
  FileIdentity identity;
  struct stat info;
  // Links are followed, so two names for one file give the same device and inode. Two missing
  // names also agree, both at 0, so exists must be looked at first.
  if (stat(resolved.path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

void RenameFile(std::string_view from, std::string_view to, SourcePlace where) {
  ResolvedName source = ResolveName(from, where);
  ResolvedName target = ResolveName(to, where);
  // An existing target is replaced in one step. A failure is reported against the target, even
  // when the source is what is missing. The change is durable only once the directory is synced.
  if (rename(source.path.c_str(), target.path.c_str()) != 0) {
    FileErrorStop(errno, FileAction::kReplace, target, where);
  }
}

void SyncDirectoryOf(std::string_view name, SourcePlace where) {
  SyncDirectoryOf(ResolveName(name, where), where);
}

void SyncDirectoryOf(const ResolvedName& name, SourcePlace where) {
  ResolvedName directory = DirectoryOf(name);
  // The run's own descriptor of the board directory serves; any other is opened.
  Fd opened;
  // A held descriptor belongs to the run's lock, so it is borrowed as a plain int and not closed
  // here. Only one opened below goes into opened, which stays in scope until the sync is done.
  int fd = HeldDirectoryFd(directory.path);
  if (fd < 0) {
    opened = Fd(open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened) FileErrorStop(errno, FileAction::kOpen, directory, where);
    fd = opened.get();
  }
  int error = SyncFd(fd);
  if (error != 0) FileErrorStop(error, FileAction::kWrite, directory, where);
}

}  // namespace heraldn
