// How the run opens files: never blocking on a FIFO or device, only regular files
// accepted, and no symbolic link followed where that could turn the run against the
// machine: at the run's own file names always, and at every name when the run keeps
// root's rights (support/access/root_trust walks the directories on the way).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/access/file_names.h"
#include "support/os/fd.h"
#include "support/report/source_place.h"

namespace heraldn {

// The names the run creates for itself (its work files, its temporary files); a
// link at one of them, in any letter case, is never followed. Naming them starts the
// run, which from then on holds the board: its directory listings are kept until
// CloseAllFilesAfterError ends it.
void SetOwnFileNames(std::vector<std::string> names);
bool IsOwnFileName(std::string_view component);
// Follow no link at the last component of any name from now on.
void RefuseLinksEverywhere(bool refuse);

// The flags to add to an open of that name: O_CLOEXEC and O_NONBLOCK always (so that
// a FIFO cannot hang the run), O_NOFOLLOW where no link may be followed.
int OpenFlagsFor(const ResolvedName& name);

// Creates the run's own file, which must not exist yet, never through a link; flags
// give the access mode. The descriptor, or none with errno set (EEXIST: a name there).
Fd CreateExclusively(const ResolvedName& name, int flags);

// After an open: anything but a regular file gives error 75, as a directory does.
// O_NONBLOCK stays set: Linux ignores it in reads and writes of a regular file.
// Gives what fstat told.
struct stat RequireRegularFile(const Fd& fd, const ResolvedName& name, SourcePlace where);

}  // namespace heraldn
