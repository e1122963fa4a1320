// The board directory as a run holds it: the descriptor of "." that carries the
// run's lock also lists the directory and makes its entries durable, so that neither
// opens "." again. Without a holder (no lock could be taken) "." is opened each time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace heraldn {

// A descriptor just opened, which stays its owner's (the run's lock) and must be let
// go before it closes.
void HoldBoardDirectory(int fd);
void LetGoOfBoardDirectory(int fd);

// One entry as the directory lists it.
struct DirectoryEntry {
  std::string_view name;
  ino_t inode = 0;
  unsigned char type = 0;  // DT_REG, DT_LNK, ... or DT_UNKNOWN
};

// Hands each entry of directory ("" or "." for the board's) to visit, read anew from
// the disk; false when the directory cannot be read.
bool ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const DirectoryEntry&)>& visit);

// The held descriptor when directory ("" or ".") is the board's, else -1.
int HeldDirectoryFd(const std::string& directory);

}  // namespace heraldn
