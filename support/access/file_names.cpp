/*
 * Turns a DOS-style name into a path as this file system spells it, and tells whether two names
 * reach one file. ResolveName checks the characters, splits the name and looks up one component at
 * a time, each in the path spelled so far. The directory listing is asked first; lstat, stat or a
 * directory read follow only when it cannot answer. Both resolvers mark their result with
 * NoteHandedOut, because the caller may create or delete that file without a note.
 */
#include "support/access/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "support/access/directory_listing.h"
#include "support/access/root_trust.h"
#include "support/os/board_directory.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The spelling of component in directory: the exact name when it exists, else the
// first case variant in byte order, else nothing. The listing answers when it can.
bool FindComponent(const std::string& directory, const std::string& component, std::string& found,
                   bool needExists) {
  ListedFile listed = FindListed(directory, component, needExists);
  if (listed.known) {
    // When nothing matches, found keeps what the caller put there.
    if (listed.exists) found = listed.spelling;
    return listed.exists;
  }
  std::string prefix = directory.empty() ? "" : (directory == "/" ? "/" : directory + "/");
  // The exact name is tried first, which spares reading the whole directory and lets it win over
  // its case variants.
  if (EntryExists(prefix + component)) {
    found = component;
    return true;
  }
  bool any = false;
  ForEachDirectoryEntry(directory, [&](const DirectoryEntry& entry) {
    if (!SameNameIgnoringCase(entry.name, component)) return;
    // The flag is needed because found may arrive holding the wanted name, which could sort below
    // every real variant and keep them all out.
    if (!any || entry.name < found) found = std::string(entry.name);
    any = true;
  });
  return any;
}

// The directory of a resolved path made absolute, and its last component.
void SplitCanonical(const std::string& path, std::string& directory, std::string& last) {
  std::string dir;
  SplitPath(path, dir, last);
  // A bare name has no directory part, and realpath fails on an empty string.
  if (dir.empty()) dir.assign(1, '.');
  char canonical[PATH_MAX];
  // Real paths let two spellings of one directory, such as "A/../B" and "B", compare equal. If
  // realpath fails, the text is compared as it stands.
  directory = realpath(dir.c_str(), canonical) != nullptr ? std::string(canonical) : dir;
}

// The answer from stat and the directories' real paths.
bool NamesReachSameFileOnDisk(const ResolvedName& first, const ResolvedName& second) {
  struct stat firstInfo, secondInfo;
  bool firstExists = stat(first.path.c_str(), &firstInfo) == 0;
  bool secondExists = stat(second.path.c_str(), &secondInfo) == 0;
  if (firstExists && secondExists) {
    // An inode number is unique only within its device, so both must match.
    return firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
  }
  if (firstExists != secondExists) return false;
  std::string firstDirectory, firstLast, secondDirectory, secondLast;
  SplitCanonical(first.path, firstDirectory, firstLast);
  SplitCanonical(second.path, secondDirectory, secondLast);
  return firstDirectory == secondDirectory && SameNameIgnoringCase(firstLast, secondLast);
}

}  // namespace

bool NamesReachSameFile(std::string_view a, std::string_view b) {
  // Both names go through ResolveName, so a malformed one stops the run instead of giving false.
  return NamesReachSameFile(ResolveName(a), ResolveName(b));
}

bool NamesReachSameFile(const ResolvedName& first, const ResolvedName& second) {
  if (first.path == second.path) return true;
  std::string firstDirectory, firstLast, secondDirectory, secondLast;
  SplitPath(first.path, firstDirectory, firstLast);
  SplitPath(second.path, secondDirectory, secondLast);
  if (firstDirectory == secondDirectory) {
    // One directory, one device: the listing's inodes tell it for plain entries.
    ListedEntry a = ListedIdentity(firstDirectory, firstLast);
    // A name that is not there reaches another only when they are one name but for
    // case, whatever the other's state.
    if (a.known && !a.exists && !SameNameIgnoringCase(firstLast, secondLast)) return false;
    // The second look-up may cost an lstat, so it is skipped when the first already sends the
    // question to the disk.
    ListedEntry b = a.known ? ListedIdentity(secondDirectory, secondLast) : ListedEntry();
    if (a.known && b.known) {
      // Two hard links to one file share an inode and count as the same file.
      if (a.exists && b.exists) return a.inode == b.inode;
      return a.exists == b.exists && SameNameIgnoringCase(firstLast, secondLast);
    }
  }
  return NamesReachSameFileOnDisk(first, second);
}

std::vector<std::string> CaseVariants(std::string_view name) {
  std::vector<std::string> variants;
  if (ListedVariants("", name, variants)) return variants;
  ForEachDirectoryEntry("", [&](const DirectoryEntry& entry) {
    if (SameNameIgnoringCase(entry.name, name)) variants.emplace_back(entry.name);
  });
  std::sort(variants.begin(), variants.end());
  return variants;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Keeps the neighbour's directory and replaces its last component: beside "MSGS/BULL.ANS", the
// component "BULL.ANS~new" gives "MSGS/BULL.ANS~new", or an existing case variant of it.
ResolvedName ResolveBeside(const ResolvedName& neighbour, std::string_view component) {
  std::string directory, last;
  SplitPath(neighbour.path, directory, last);
  const std::string wanted(component);
  std::string spelling = wanted;
  ResolvedName resolved;
  resolved.directoryFound = neighbour.directoryFound;
  // Existence need not be certain: a lone exact spelling gives the same path whether it is there
  // or not.
  if (neighbour.directoryFound && !FindComponent(directory, wanted, spelling, false)) {
    spelling = wanted;
  }
  std::string prefix = directory.empty() ? "" : (directory == "/" ? "/" : directory + "/");
  resolved.path = prefix + spelling;
  NoteHandedOut(resolved.path);
  return resolved;
}

std::string_view LastComponent(const ResolvedName& name) {
  std::string_view path = name.path;
  std::size_t slash = path.rfind('/');
  // The result is a view into name.path and must not outlive it.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string BoardDirectoryText() {
  // With a null buffer and size 0, getcwd allocates the text itself, hence the free below, which
  // accepts null as well.
  char* cwd = getcwd(nullptr, 0);
  std::string board = cwd != nullptr ? cwd : ".";
  std::free(cwd);
  return board;
}

std::string DisplayName(const ResolvedName& name) {
  const std::string& path = name.path;
  if (path.empty() || path[0] != '/') return path.rfind("./", 0) == 0 ? path.substr(2) : path;
  std::string board = BoardDirectoryText();
  // The slash test keeps a longer sibling name whole. With the board at "/bbs", "/bbs/NEWS"
  // becomes "NEWS", but "/bbs2/NEWS" has '2' at position 4 and stays as it is.
  if (!board.empty() && board != "/" && path.size() > board.size() + 1 &&
      path.compare(0, board.size(), board) == 0 && path[board.size()] == '/') {
    return path.substr(board.size() + 1);
  }
  return path;
}

ResolvedName ResolveName(std::string_view name, SourcePlace where) {
  const std::string given(name);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  if (name.empty()) ErrorStop(kBadFileName, {given, 0, 0, "the file name is empty"}, where);
  for (char c : name) {
    if (c == '*' || c == '?') {
      ErrorStop(kBadFileName, {given, 0, 0, "\"*\" and \"?\" cannot stand in a file name"}, where);
    }
    // Trailing NULs are gone by now. One left inside would end the path early at the system calls,
    // which would then act on a shorter name.
    if (c == '\0')
      ErrorStop(kBadFileName, {given, 0, 0, "a NUL byte cannot stand in a file name"}, where);
  }
  bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (driveLetter) {
    ErrorStop(kDeviceUnavailable, {given, 0, 0, "drive letters name no drive here"}, where);
  }

  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  components.push_back(current);

  ResolvedName resolved;
  bool absolute = name[0] == '/' || name[0] == '\\';
  std::string path;
  if (absolute) path.push_back('/');
  // A leading separator yields an empty first component, already stood for by the "/" in path:
  // "/a/b" splits into "", "a" and "b", and the loop starts at "a".
  for (std::size_t i = absolute ? 1 : 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    std::string spelling = component;
    bool special = component.empty() || component == "." || component == "..";
    if (!special && resolved.directoryFound) {
      // A missing last component is normal, since the file may be about to be created. A missing
      // directory ends the look-ups, and the remaining components keep the spelling given.
      if (!FindComponent(path, component, spelling, !last) && !last) {
        resolved.directoryFound = false;
      }
    }
    // Doubled separators collapse here: for "a//b" the empty component turns "a" into "a/", and
    // "b" then adds no second slash.
    if (!path.empty() && path.back() != '/') path += '/';
    path += spelling;
  }
  resolved.path = path.empty() ? std::string(1, '.') : path;
  // Has to run before the path is returned, so that no caller opens a file through a directory it
  // refuses.
  RequireTrustedDirectories(resolved, where);
  NoteHandedOut(resolved.path);
  return resolved;
}

}  // namespace heraldn
