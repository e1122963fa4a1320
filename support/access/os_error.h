// The one place where errno becomes an error number of the run: right after a failed
// call, with the name the call was about, so that the error carries both.
#pragma once

#include "support/access/file_names.h"
#include "support/report/source_place.h"

namespace heraldn {

enum class FileAction { kOpen, kCreate, kRead, kWrite, kDelete, kReplace };

// The error number for errno after a failed action. A missing file or directory:
// 53 when opening a file whose directory exists, 76 when a directory on the path is
// missing or is a file (ENOTDIR), or when creating.
int ErrorFromErrno(int error, FileAction action, bool directoryFound = true);

// Whether errno after an open or access test says the file refuses writing.
bool RefusesWriting(int error);

// Stops the run with that error, naming the file, the action and the OS's reason.
[[noreturn]] void FileErrorStop(int error, FileAction action, const ResolvedName& name,
                                SourcePlace where = SourcePlace::Here());

// Stops the run with an error number of its own about a file ("is a directory").
[[noreturn]] void FileStop(int number, const ResolvedName& name, const char* message,
                           SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
