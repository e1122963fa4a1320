// Operations on a file as a whole: whether it exists, deleting it, reading its tail,
// cutting it back, which file a name reaches, renaming, and making a directory's
// entries durable.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/access/file_names.h"
#include "support/report/source_place.h"
#include "support/text/text.h"

namespace heraldn {

// A regular file of that name exists (directories do not count; a missing directory
// on the path gives false).
bool FileExists(std::string_view name, SourcePlace where = SourcePlace::Here());
bool FileExists(const ResolvedName& name);
// A FIFO, device or socket: something that exists but is neither file nor directory.
bool IsSpecialFile(const ResolvedName& name);
// The directory that holds the name exists.
bool DirectoryOfExists(const ResolvedName& name);
// A symbolic link whose target does not exist.
bool IsDanglingLink(const ResolvedName& name);
// No such file: error 53; read-only for this user or refused: 75 (read-only mount:
// 70); a directory: 75; open in this run: 55.
void DeleteFile(std::string_view name, SourcePlace where = SourcePlace::Here());
void DeleteFile(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

// The run's own files (work files, temporary files): every entry of that name, in any
// letter case, that is a symbolic link or a regular file is removed (a regular one
// that is read-only for this user: error 75, as DeleteFile); anything else there, a
// directory, a FIFO, a device: error 75.
void RemoveOwnFile(const ResolvedName& name, SourcePlace where = SourcePlace::Here());
void RemoveOwnFile(std::string_view name, SourcePlace where = SourcePlace::Here());
// What DeleteFile would refuse at an existing regular file, without deleting it.
void CheckDeletable(const ResolvedName& name, SourcePlace where = SourcePlace::Here());
// The same checks without removing anything: what RemoveOwnFile would refuse.
void CheckOwnFileRemovable(const ResolvedName& name, SourcePlace where = SourcePlace::Here());
// What writing an existing file in place would refuse: a directory, a FIFO, device or
// socket, a read-only file (error 75; a read-only mount: 70). A missing file passes.
void CheckWritable(const ResolvedName& name, SourcePlace where = SourcePlace::Here());
// Creates the own file, empty, exclusively and never through a link; a name that
// exists again (a race): error 75.
void CreateOwnFile(std::string_view name, SourcePlace where = SourcePlace::Here());
// What stands at an own file's name: nothing, a regular file of that owner, or
// something else (a link, a directory, a FIFO).
struct OwnFileState {
  bool exists = false;
  bool regular = false;
  unsigned owner = 0;
};
OwnFileState OwnFileStateOf(std::string_view name, SourcePlace where = SourcePlace::Here());

// Before a file is replaced or rewritten: one that this process could not write is
// read-only and refused (error 75; a read-only mount: 70). Root may write any.
void RefuseReadOnly(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

// The bytes of a file from position (from 1) to its end; none from beyond the end.
// A missing file: error 53.
Text ReadFileBytes(std::string_view name, std::int64_t position,
                   SourcePlace where = SourcePlace::Here());
// Cuts a file back to length bytes (a shorter file stays as it is) and makes that
// durable; only undoing an unfinished append does this.
void CutFile(std::string_view name, std::int64_t length, SourcePlace where = SourcePlace::Here());

// Which file a name reaches now: its device and inode, or exists false.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
FileIdentity IdentityOf(std::string_view name, SourcePlace where = SourcePlace::Here());

// Renames a file over another; both names follow the file-name rule.
void RenameFile(std::string_view from, std::string_view to,
                SourcePlace where = SourcePlace::Here());
// Makes the directory entries of the directory holding name durable.
void SyncDirectoryOf(std::string_view name, SourcePlace where = SourcePlace::Here());
void SyncDirectoryOf(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
