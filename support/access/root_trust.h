// What a run that keeps root's rights trusts: only what root alone could have
// written. Once it is on, every directory a resolved name crosses is walked without
// following a link, and each one must be root's and shut to writing by others, so
// that no other user can steer where root writes.
#pragma once

#include <sys/stat.h>

#include <string>

#include "support/access/file_names.h"
#include "support/report/source_place.h"

namespace heraldn {

// Set by ActAsBoardOwner for a root run that stays root.
void TrustOnlyRoot(bool only);
bool TrustsOnlyRoot();

// Stops the run (error 75) unless info, of the directory or file shown as name,
// tells an owner of root and no write bit for group or others.
void RequireRootAlone(const struct stat& info, const std::string& name,
                      SourcePlace where = SourcePlace::Here());
// The same for a file of the board, looked at without following a link (a link is
// refused as such); a missing file is left to whatever opens it.
void RequireRootAlone(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

// When only root is trusted: walks the directories of the name's path, from the board
// directory (or "/" for an absolute path) down, one at a time without following a
// link; a link or a directory others may write stops the run (error 75). A directory
// that is missing is left to the open that follows, which reports it.
void RequireTrustedDirectories(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

// A file written in place must be reached by its own name alone: a symbolic link
// there, or other hard links to it, would carry the write elsewhere too, so either
// stops the run (error 75); a missing file passes.
void RequireSingleName(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
