/*
 * Writes a file's new contents under a temporary name and then renames that over the target, so
 * the target's name leads to the old contents or the new, never to a part. The constructor creates
 * the temporary, Write gathers small pieces and sends large ones straight out at offset written_,
 * and Commit sends the rest and renames. Destroyed without a Commit, the object deletes its
 * temporary and leaves the target alone.
 */
#include "support/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.h"
#include "support/run_error.h"
#include "support/whole_file.h"

namespace heraldn {

namespace {

constexpr std::size_t kWriteBufferSize = 1024 * 1024;
// A write at least this large with nothing gathered goes out without a copy.
constexpr std::size_t kDirectWriteSize = 64 * 1024;

}  // namespace

ReplacementFile::ReplacementFile(const ResolvedName& target, std::string_view temporaryName,
                                 std::source_location where)
    : target_(target) {
  struct stat info;
  if (stat(target_.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    FileStop(kPathFileAccessError, target_, "is a directory, so no file can replace it", where);
  }
  // A killed run may have left one behind, in any letter case.
  for (;;) {
    temporary_ = ResolveBeside(target_, temporaryName);
    if (!FileExists(temporary_)) break;
    DeleteFile(temporary_, where);
  }
  // O_EXCL makes the open fail if the name has come back since the loop, rather than write into
  // another's file.
  fd_ =
      Fd(open(temporary_.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd_) FileErrorStop(errno, FileAction::kCreate, temporary_, where);
  created_ = true;
}

ReplacementFile::~ReplacementFile() {
  if (committed_ || !created_) return;
  fd_.Close();
  unlink(temporary_.path.c_str());
}

void ReplacementFile::WriteGathered(std::source_location where) {
  if (gathered_.empty()) return;
  int error = fd_.WriteAllAt(written_, gathered_.data(), gathered_.size());
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
  written_ += static_cast<std::int64_t>(gathered_.size());
  gathered_.clear();
}

void ReplacementFile::Write(std::string_view bytes, std::source_location where) {
  // Only with nothing gathered, which must reach the file first: 100 KB arriving after 10 gathered
  // bytes is appended to them instead.
  if (gathered_.empty() && bytes.size() >= kDirectWriteSize) {
    int error = fd_.WriteAllAt(written_, bytes.data(), bytes.size());
    if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
    written_ += static_cast<std::int64_t>(bytes.size());
    flushed_ = false;
    return;
  }
  gathered_.append(bytes);
  flushed_ = false;
  if (gathered_.size() >= kWriteBufferSize) WriteGathered(where);
}

void ReplacementFile::Flush(std::source_location where) {
  WriteGathered(where);
  // EINVAL means a kind of file that cannot be synced, not a failed write.
  if (fsync(fd_.get()) != 0 && errno != EINVAL) {
    FileErrorStop(errno, FileAction::kWrite, temporary_, where);
  }
  flushed_ = true;
}

void ReplacementFile::Commit(Durability durability, std::source_location where) {
  WriteGathered(where);
  if (durability == Durability::kSyncFileAndDirectory && !flushed_) Flush(where);
  // An existing regular file hands on its permission bits; otherwise the temporary keeps 0666 less
  // the umask.
  struct stat old;
  if (stat(target_.path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      fchmod(fd_.get(), old.st_mode & 07777) != 0) {
    FileErrorStop(errno, FileAction::kReplace, target_, where);
  }
  int error = fd_.Close();
  if (error != 0) FileErrorStop(error, FileAction::kWrite, temporary_, where);
  if (rename(temporary_.path.c_str(), target_.path.c_str()) != 0) {
    error = errno;
    FileErrorStop(error, FileAction::kReplace, target_, where);
  }
  // Set before the directory sync: the temporary name is gone by now, so the destructor has
  // nothing to delete.
  committed_ = true;
  if (durability == Durability::kSyncFileAndDirectory) SyncDirectoryOf(target_, where);
}

}  // namespace heraldn
