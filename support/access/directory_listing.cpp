/*
 * Answers name look-ups from directory contents held in memory between StartListingForRun and
 * StopListing. FindListed and ListedVariants read a directory at its first look-up, while
 * ListedIdentity, ListedAsAbsent and the Note functions work only on a directory already read. The
 * Note functions set flags on an entry, and a doubtful entry is settled by one lstat when an
 * answer depends on it. Until StartListingForRun is called no directory is read, and callers are
 * told that nothing is known.
 */
#include "support/access/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "support/os/board_directory.h"

namespace heraldn {

namespace {

// An entry can stand for a name that is not there: EntryFor adds such entries, and a removed name
// keeps its own with present false.
struct Entry {
  std::string name;
  ino_t inode = 0;
  bool present = false;
  bool inodeKnown = false;  // and the entry is no symbolic link
  bool doubtful = false;    // may have changed unnoted: lstat before trusting it
};

using Group = std::vector<Entry>;  // the spellings of one name but for case

struct Listing {
  std::string directory;
  std::unordered_map<std::string, Group> groups;  // by the name in capitals
};

// Reading another directory can move the elements of this vector, so a Listing pointer holds only
// until the next ReadListing.
std::vector<Listing> listings;
bool inRun = false;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Only ASCII letters change ('a', 97, becomes 'A', 65). FoldCase in file_names.cpp keeps the
    // same rule, so both files agree on what a case variant is.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return folded;
}

std::string PathIn(const std::string& directory, std::string_view name) {
  std::string path = directory.empty() ? "" : (directory == "/" ? "/" : directory + "/");
  path += name;
  return path;
}

// "." and "" name one directory, so they share one listing.
const std::string& Key(const std::string& directory) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string current;
  return directory == "." ? current : directory;
}

Listing* ReadListing(const std::string& directory) {
  Listing listing;
  listing.directory = Key(directory);
  const bool read = ForEachDirectoryEntry(directory, [&listing](const DirectoryEntry& found) {
    Entry entry;
    entry.name = std::string(found.name);
    entry.present = true;
    entry.inode = found.inode;
    // Only a plain entry's own inode is what stat tells; a link's is another file's.
    entry.inodeKnown = found.type != DT_LNK && found.type != DT_UNKNOWN;
    listing.groups[Folded(entry.name)].push_back(std::move(entry));
  });
  // A failed read stores nothing: the caller falls back to the disk, and the next look-up tries
  // the directory again.
  if (!read) return nullptr;
  listings.push_back(std::move(listing));
  return &listings.back();
}

Listing* FindListing(const std::string& directory) {
  const std::string& key = Key(directory);
  for (Listing& listing : listings) {
    if (listing.directory == key) return &listing;
  }
  return nullptr;
}

Listing* ListingOf(const std::string& directory) {
  if (!inRun) return nullptr;
  Listing* listing = FindListing(directory);
  return listing != nullptr ? listing : ReadListing(directory);
}

void Verify(const std::string& directory, Entry& entry) {
  struct stat info;
  // lstat makes a link count as present even when its target is missing. Any failure of lstat
  // counts as absent.
  entry.present = lstat(PathIn(directory, entry.name).c_str(), &info) == 0;
  entry.inode = entry.present ? info.st_ino : 0;
  entry.inodeKnown = entry.present && !S_ISLNK(info.st_mode);
  entry.doubtful = false;
}

void VerifyDoubtful(const std::string& directory, Group& group) {
  for (Entry& entry : group) {
    if (entry.doubtful) Verify(directory, entry);
  }
}

// Matches the exact spelling. With "News.txt" listed, asking for "NEWS.TXT" adds a second, absent
// entry to the same group. The reference holds until that group grows.
Entry& EntryFor(Listing& listing, std::string_view name) {
  Group& group = listing.groups[Folded(name)];
  for (Entry& entry : group) {
    if (entry.name == name) return entry;
  }
  group.emplace_back();
  group.back().name = std::string(name);
  return group.back();
}

// The listing's entry for a resolved path, when its directory is listed.
Entry* ListedEntryOf(const std::string& path) {
  std::string directory, last;
  SplitPath(path, directory, last);
  Listing* listing = FindListing(directory);
  return listing != nullptr ? &EntryFor(*listing, last) : nullptr;
}

}  // namespace

void SplitPath(std::string_view path, std::string& directory, std::string& last) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    directory.clear();
    last = std::string(path);
    return;
  }
  // A slash at position 0 is kept, so "/tmp" gives "/" and "tmp", while "a/b/c" gives "a/b" and
  // "c".
  directory = std::string(path.substr(0, slash == 0 ? 1 : slash));
  last = std::string(path.substr(slash + 1));
}

ListedFile FindListed(const std::string& directory, std::string_view component, bool needExists) {
  ListedFile file;
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return file;
  file.known = true;
  file.spelling = std::string(component);
  auto group = listing->groups.find(Folded(component));
  if (group == listing->groups.end()) return file;
  Group& spellings = group->second;
  // One spelling, the one asked for: the answer is that name whether it is there
  // or not, so a doubtful entry needs no lstat unless its presence is wanted.
  bool answerFixed = spellings.size() == 1 && spellings[0].name == component;
  if (needExists || !answerFixed) VerifyDoubtful(directory, spellings);
  const Entry* first = nullptr;
  for (const Entry& entry : spellings) {
    // An entry is still doubtful here only when the lstat was skipped above, and then exists
    // carries its last noted state.
    if (!entry.present && !entry.doubtful) continue;
    if (entry.name == component) {
      file.exists = entry.present;
      return file;
    }
    // The lowest name in byte order wins, so the choice does not depend on the order of the
    // directory: "NEWS.TXT" comes before "News.txt" because 'E' (69) is below 'e' (101).
    if (first == nullptr || entry.name < first->name) first = &entry;
  }
  if (first != nullptr) {
    file.exists = true;
    file.spelling = first->name;
  }
  return file;
}

bool ListedVariants(const std::string& directory, std::string_view name,
                    std::vector<std::string>& variants) {
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return false;
  variants.clear();
  auto group = listing->groups.find(Folded(name));
  if (group == listing->groups.end()) return true;
  VerifyDoubtful(directory, group->second);
  for (const Entry& entry : group->second) {
    if (entry.present) variants.push_back(entry.name);
  }
  std::sort(variants.begin(), variants.end());
  return true;
}

ListedEntry ListedIdentity(const std::string& directory, std::string_view name) {
  ListedEntry listed;
  Listing* listing = FindListing(directory);
  if (listing == nullptr) return listed;
  Entry& entry = EntryFor(*listing, name);
  // A present entry lacks its inode after NoteCreated, or when the directory read gave a link or
  // no type.
  if (entry.doubtful || (entry.present && !entry.inodeKnown)) Verify(directory, entry);
  // If the inode is still unknown after Verify, the entry is a symbolic link, and only stat can
  // tell which file it reaches.
  if (entry.present && !entry.inodeKnown) return listed;
  listed.known = true;
  listed.exists = entry.present;
  listed.inode = entry.inode;
  return listed;
}

bool ListedAsAbsent(const std::string& path) {
  std::string directory, last;
  SplitPath(path, directory, last);
  const Listing* listing = FindListing(directory);
  if (listing == nullptr) return false;
  const auto group = listing->groups.find(Folded(last));
  return group == listing->groups.end() ||
         std::none_of(group->second.begin(), group->second.end(),
                      [](const Entry& entry) { return entry.present || entry.doubtful; });
}

void NoteHandedOut(const std::string& path) {
  // Only the mark is set here; the lstat waits until an answer needs it.
  if (Entry* entry = ListedEntryOf(path)) entry->doubtful = true;
}

void NoteCreated(const std::string& path) {
  if (Entry* entry = ListedEntryOf(path)) {
    entry->present = true;
    // A file created anew may have another inode than the one listed before, so the next
    // ListedIdentity has to fetch it.
    entry->inodeKnown = false;
    entry->doubtful = false;
  }
}

void NoteRemoved(const std::string& path) {
  if (Entry* entry = ListedEntryOf(path)) {
    entry->present = false;
    entry->inodeKnown = false;
    entry->doubtful = false;
  }
}

void NoteRenamed(const std::string& from, const std::string& to) {
  // The removal comes first, so that a rename onto the same path ends with the entry present.
  NoteRemoved(from);
  NoteCreated(to);
}

void StartListingForRun() {
  listings.clear();
  inRun = true;
}

void ForgetListings() { listings.clear(); }

void StopListing() {
  listings.clear();
  inRun = false;
}

}  // namespace heraldn
