// The names of the directories a run looks names up in, each listed once and kept
// while the run holds the board, so that a name is looked up in memory, not on the
// disk. Outside a run nothing is kept: whatever changes the directory between two
// look-ups is seen. The run's own creates, renames and deletes are noted here; a name
// handed out to code that may create, rename or delete it without a note is doubtful,
// and lstat tells its state again when that could change an answer.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace heraldn {

// What the listing knows of one name: spelled as given, or the case variants.
struct ListedFile {
  bool known = false;   // false: no run, or the directory cannot be listed: ask the disk
  bool exists = false;  // some spelling of the name is there
  std::string spelling;
};

// The spelling of component in directory ("" for the current one): the exact name
// when it is there, else the first case variant in byte order. Without needExists
// the answer may leave exists uncertain where the spelling does not depend on it.
ListedFile FindListed(const std::string& directory, std::string_view component, bool needExists);

// Every spelling of the name in the directory, sorted; false when the disk must tell.
bool ListedVariants(const std::string& directory, std::string_view name,
                    std::vector<std::string>& variants);

// Whether the entry of exactly that name is there and its inode, for entries that are
// no symbolic link; known is false when only stat can tell.
struct ListedEntry {
  bool known = false;
  bool exists = false;
  ino_t inode = 0;
};
ListedEntry ListedIdentity(const std::string& directory, std::string_view name);
// True when a listing held in memory shows no entry at path (a resolved path) in any
// letter case, and none of those names was handed out since it was last looked at:
// stat and lstat would find nothing, even where the file system ignores case. It
// never looks at the disk, so false may also mean only that the disk must tell.
bool ListedAsAbsent(const std::string& path);

// The path given to code outside that may change it unnoted.
void NoteHandedOut(const std::string& path);
// The run made or removed the file at path (a resolved path).
void NoteCreated(const std::string& path);
void NoteRemoved(const std::string& path);
void NoteRenamed(const std::string& from, const std::string& to);

// From a run's start to its end the listings are kept and trusted; either drops them.
void StartListingForRun();
void StopListing();
// Drops the listings within a run, which then reads the directories again.
void ForgetListings();

// The directory part and the last component of a resolved path ("" for none).
void SplitPath(std::string_view path, std::string& directory, std::string& last);

}  // namespace heraldn
