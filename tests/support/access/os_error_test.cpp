/*
 * Checks the mapping from a system errno to a run error number. The action under way is part of
 * the input, because one errno can mean different things to different actions.
 */
#include "support/access/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/report/run_error.h"

namespace heraldn {
namespace {

TEST(ErrorFromErrnoTest, MapsOntoTheErrorTable) {
  struct ErrnoCase {
    int error;
    FileAction action;
    int expected;
  };
  // ENOENT shows why the action counts: creating needs no existing file, so the path must be at
  // fault and kPathNotFound results, while opening or deleting gives kFileNotFound. EIO is a
  // device error on reading and writing but kFileNotFound on deleting. EROFS stays apart from
  // EACCES and EPERM.
  const ErrnoCase cases[] = {
      {ENOSPC, FileAction::kWrite, kDiskFull},
      {EDQUOT, FileAction::kWrite, kDiskFull},
      {EFBIG, FileAction::kWrite, kDiskFull},
      {EROFS, FileAction::kCreate, kPermissionDenied},
      {EROFS, FileAction::kWrite, kPermissionDenied},
      {EACCES, FileAction::kOpen, kPathFileAccessError},
      {EPERM, FileAction::kWrite, kPathFileAccessError},
      {EISDIR, FileAction::kCreate, kPathFileAccessError},
      {ENOENT, FileAction::kCreate, kPathNotFound},
      {ENOTDIR, FileAction::kCreate, kPathNotFound},
      {ENOTDIR, FileAction::kOpen, kPathNotFound},
      {ENOENT, FileAction::kOpen, kFileNotFound},
      {EEXIST, FileAction::kCreate, kPathFileAccessError},
      {EMFILE, FileAction::kOpen, kTooManyFiles},
      {ENFILE, FileAction::kCreate, kTooManyFiles},
      {ENAMETOOLONG, FileAction::kOpen, kBadFileName},
      {EIO, FileAction::kRead, kDeviceIoError},
      {EIO, FileAction::kWrite, kDeviceIoError},
      {ELOOP, FileAction::kOpen, kPathFileAccessError},
      {ENXIO, FileAction::kCreate, kPathFileAccessError},
      {EACCES, FileAction::kDelete, kPathFileAccessError},
      {EPERM, FileAction::kDelete, kPathFileAccessError},
      {EISDIR, FileAction::kDelete, kPathFileAccessError},
      {EROFS, FileAction::kDelete, kPermissionDenied},
      {ENOENT, FileAction::kDelete, kFileNotFound},
      {EIO, FileAction::kDelete, kFileNotFound},
      {EBUSY, FileAction::kDelete, kFileNotFound},
  };
  for (const ErrnoCase& c : cases) {
    // All rows share this check, so the errno and action are printed to tell which one failed.
    EXPECT_EQ(c.expected, ErrorFromErrno(c.error, c.action))
        << "errno " << c.error << " action " << static_cast<int>(c.action);
  }
}

}  // namespace
}  // namespace heraldn
