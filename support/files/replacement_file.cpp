#include "support/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/access/directory_listing.h"
#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/whole_file.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

void ReplacementFile::CheckTarget(const ResolvedName& target, SourcePlace where) {
  CheckedTarget(target, where);
}

std::optional<struct stat> ReplacementFile::CheckedTarget(const ResolvedName& target,
                                                          SourcePlace where) {
  // A name the listing knows to be absent is not looked at again.
  struct stat info;
  int statError = ENOENT;
  bool link = false;
  if (!ListedAsAbsent(target.path)) {
    // Where links are refused lstat looks first: at an entry that is no link it
    // tells what stat would, and where it finds nothing, stat finds nothing either.
    int entryError = -1;  // not looked at
    if ((OpenFlagsFor(target) & O_NOFOLLOW) != 0) {
      entryError = lstat(target.path.c_str(), &info) == 0 ? 0 : errno;
    }
    link = entryError == 0 && S_ISLNK(info.st_mode);
    if (entryError == ENOENT) {
      statError = ENOENT;
    } else if (entryError == 0 && !link) {
      statError = 0;
    } else {
      statError = stat(target.path.c_str(), &info) == 0 ? 0 : errno;
    }
  }
  const bool reached = statError == 0;
  if (reached) {
    if (S_ISDIR(info.st_mode)) {
      FileStop(kPathFileAccessError, target, "is a directory, so no file can replace it", where);
    }
    if (!S_ISREG(info.st_mode)) {
      FileStop(kPathFileAccessError, target, "is a FIFO, device or socket, so no file replaces it",
               where);
    }
  }
  if (link) {
    FileStop(kPathFileAccessError, target, "is a symbolic link, which this run does not follow",
             where);
  }
  // A file this process may not write is not replaced behind its back. Where stat
  // found nothing, faccessat, which follows the same links, finds nothing either.
  if (statError != ENOENT) RefuseReadOnly(target, where);
  if (!reached) return std::nullopt;
  return info;
}

ReplacementFile::ReplacementFile(const ResolvedName& target, std::string_view temporaryName,
                                 SourcePlace where)
    : target_(target) {
  replaced_ = CheckedTarget(target_, where);
  // A killed run may have left one behind, in any letter case; a link planted there
  // goes, never followed.
  const bool mayBeLeftBehind = MayBeLeftBehind(target_, temporaryName);
  temporary_ = ResolveBeside(target_, temporaryName);
  if (mayBeLeftBehind) {
    RemoveOwnFile(temporary_, where);
    temporary_ = ResolveBeside(target_, temporaryName);
  }
  fd_ = CreateTemporary();
  if (!fd_ && errno == EEXIST) {
    // The listing missed it: one left behind after all, so it goes the long way.
    ForgetListings();
    RemoveOwnFile(temporary_, where);
    temporary_ = ResolveBeside(target_, temporaryName);
    fd_ = CreateTemporary();
  }
  if (!fd_) FileErrorStop(errno, FileAction::kCreate, temporary_, where);
  NoteCreated(temporary_.path);
  created_ = true;
}

ReplacementFile::~ReplacementFile() {
  if (committed_ || !created_) return;
  fd_.Close();
  unlink(temporary_.path.c_str());
  NoteRemoved(temporary_.path);
}

Fd ReplacementFile::CreateTemporary() const { return CreateExclusively(temporary_, O_WRONLY); }

Fd ReplacementFile::OpenTemporaryToRead() const {
  return Fd(open(temporary_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

std::int64_t ReplacementFile::SpaceLeft() const {
  struct statvfs space;
  if (fstatvfs(fd_.get(), &space) != 0) return -1;
  return static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
}

bool ReplacementFile::MayBeLeftBehind(const ResolvedName& target, std::string_view name) {
  std::string directory, last;
  SplitPath(target.path, directory, last);
  std::vector<std::string> variants;
  return !target.directoryFound || !ListedVariants(directory, name, variants) || !variants.empty();
}

// The new file belongs to whoever owned the old one, when this process may give it
// to them; otherwise it stays this process's, and the sysop hears of it.
void ReplacementFile::KeepOwner(const struct stat& old) {
  struct stat now;
  if (fstat(fd_.get(), &now) != 0) return;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return;
  if (fchown(fd_.get(), old.st_uid, old.st_gid) == 0) return;
  Warn("owner", DisplayName(target_), 0,
       "cannot give the new file its old owner " + std::to_string(old.st_uid) + ":" +
           std::to_string(old.st_gid) + " (" + std::strerror(errno) + "); it now belongs to " +
           std::to_string(now.st_uid) + ":" + std::to_string(now.st_gid),
       "files that lost their owner");
}

void ReplacementFile::WriteGathered(SourcePlace where) {
  int error = gathered_.WriteOut(fd_);
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
}

void ReplacementFile::Write(std::string_view bytes, SourcePlace where) {
  Write(std::span(&bytes, 1), where);
}

void ReplacementFile::Write(std::span<const std::string_view> pieces, SourcePlace where) {
  flushed_ = false;
  int error = gathered_.Add(fd_, size_, pieces);
  for (std::string_view piece : pieces) size_ += static_cast<std::int64_t>(piece.size());
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
}

void ReplacementFile::CopyFrom(int source, const ResolvedName& sourceName, SourcePlace where) {
  for (;;) {
    std::int64_t copied = 0;
    const int error = gathered_.Copy(fd_, size_, source, copied);
    if (error == 0 && copied == 0) return;
    if (error == 0) {
      size_ += copied;
      flushed_ = false;
      continue;
    }
    if (error == EINTR) continue;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
      FileErrorStop(error, FileAction::kWrite, temporary_, where);
    }
    // Anything else (no copy between these files, a failed read or write) the bytes
    // meet again going through this process, where a failure names its file.
    break;
  }
  std::string buffer(GatheredWrites::kDirect, '\0');
  for (;;) {
    const ssize_t got = read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FileErrorStop(errno, FileAction::kRead, sourceName, where);
    if (got == 0) return;
    Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)), where);
  }
}

void ReplacementFile::Flush(SourcePlace where) {
  WriteGathered(where);
  int error = SyncFd(fd_.get());
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
  flushed_ = true;
}

void ReplacementFile::Commit(Durability durability, SourcePlace where) {
  WriteGathered(where);
  if (durability == Durability::kSyncFileAndDirectory && !flushed_) Flush(where);
  // The checks at the start saw the file this one replaces.
  if (replaced_) {
    KeepOwner(*replaced_);
    if (fchmod(fd_.get(), replaced_->st_mode & 07777) != 0) {
      FileErrorStop(errno, FileAction::kReplace, target_, where);
    }
  }
  int error = fd_.Close();
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
  if (rename(temporary_.path.c_str(), target_.path.c_str()) != 0) {
    error = errno;
    FileErrorStop(error, FileAction::kReplace, target_, where);
  }
  NoteRenamed(temporary_.path, target_.path);
  committed_ = true;
  if (durability == Durability::kSyncFileAndDirectory) SyncDirectoryOf(target_, where);
}

}  // namespace heraldn
