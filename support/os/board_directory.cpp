#include "support/os/board_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace heraldn {

namespace {

int heldFd = -1;
bool heldAtStart = false;  // a descriptor just opened needs no rewinding
bool readingHeld = false;  // a visitor that lists again opens the directory itself

bool IsBoardDirectory(const std::string& directory) {
  return directory.empty() || directory == ".";
}

// The held descriptor read from its first entry on; false when it cannot be rewound.
bool ForEachHeldEntry(const std::function<void(const DirectoryEntry&)>& visit) {
  if (!heldAtStart && lseek(heldFd, 0, SEEK_SET) != 0) return false;
  heldAtStart = false;
  alignas(dirent64) static char buffer[32768];
  for (;;) {
    ssize_t got = getdents64(heldFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // An error ends the listing where it stands, as readdir's end would.
    if (got <= 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* found = reinterpret_cast<const dirent64*>(buffer + at);
      visit({found->d_name, static_cast<ino_t>(found->d_ino), found->d_type});
      at += found->d_reclen;
    }
  }
}

bool ForEachOpenedEntry(const std::string& directory,
                        const std::function<void(const DirectoryEntry&)>& visit) {
  DIR* dir = opendir(IsBoardDirectory(directory) ? "." : directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* found = readdir(dir)) visit({found->d_name, found->d_ino, found->d_type});
  closedir(dir);
  return true;
}

}  // namespace

void HoldBoardDirectory(int fd) {
  heldFd = fd;
  heldAtStart = true;
}

void LetGoOfBoardDirectory(int fd) {
  if (heldFd == fd) heldFd = -1;
}

bool ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
  if (HeldDirectoryFd(directory) >= 0 && !readingHeld) {
    readingHeld = true;
    const bool read = ForEachHeldEntry(visit);
    readingHeld = false;
    if (read) return true;
  }
  return ForEachOpenedEntry(directory, visit);
}

int HeldDirectoryFd(const std::string& directory) {
  return IsBoardDirectory(directory) ? heldFd : -1;
}

}  // namespace heraldn
