/*
 * Maps errno and the attempted action to an error number of the run, and builds the message that
 * goes with it. FileErrorStop joins the two for a failed system call, while FileStop takes a
 * number and text chosen by its caller.
 */
#include "support/access/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "support/report/run_error.h"

namespace heraldn {

namespace {

const char* ActionText(FileAction action) {
  switch (action) {
    case FileAction::kOpen: return "cannot open it";
    case FileAction::kCreate: return "cannot create it";
    case FileAction::kRead: return "cannot read it";
    case FileAction::kWrite: return "cannot write it";
    case FileAction::kDelete: return "cannot delete it";
    case FileAction::kReplace: return "cannot replace it";
  }
  return "cannot use it";
}

}  // namespace

int ErrorFromErrno(int error, FileAction action, bool directoryFound) {
  // Deleting has its own short table, in which whatever is not listed, ENOENT included, becomes
  // file not found.
  if (action == FileAction::kDelete) {
    if (error == EACCES || error == EPERM || error == EISDIR) return kPathFileAccessError;
    if (error == EROFS) return kPermissionDenied;
    return kFileNotFound;
  }
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ELOOP:  // a link where none is followed
    case ENXIO:  // a FIFO without a reader, a device without its driver
      return kPathFileAccessError;
    case ENOENT:
      if (action == FileAction::kCreate || action == FileAction::kReplace) return kPathNotFound;
      // ENOENT alone does not tell which part of the path is missing; the flag set by ResolveName
      // does.
      if (action == FileAction::kOpen) return directoryFound ? kFileNotFound : kPathNotFound;
      return kDeviceIoError;
    case ENOTDIR:
      // A name on the path is a file, so that directory is missing too.
      if (action == FileAction::kRead || action == FileAction::kWrite) return kDeviceIoError;
      return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG: return kBadFileName;
    default: return kDeviceIoError;
  }
}

bool RefusesWriting(int error) { return error == EACCES || error == EPERM || error == EROFS; }

void FileErrorStop(int error, FileAction action, const ResolvedName& name, SourcePlace where) {
  std::string message = ActionText(action);
  message += ": ";
  // The system's text for ELOOP speaks of too many links, which would mislead when a single link
  // was refused through O_NOFOLLOW.
  message += error == ELOOP ? "it is a symbolic link, which this run does not follow"
                            : std::strerror(error);
  // The number is worked out from the errno passed in, so callers must save it before another call
  // can change it.
  ErrorStop(ErrorFromErrno(error, action, name.directoryFound),
            {DisplayName(name), 0, error, std::move(message)}, where);
}

void FileStop(int number, const ResolvedName& name, const char* message, SourcePlace where) {
  ErrorStop(number, {DisplayName(name), 0, 0, message}, where);
}

}  // namespace heraldn
