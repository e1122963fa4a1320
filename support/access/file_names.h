// The file-name rule: the run's DOS-style names mapped onto this file system. Each
// component is matched without regard to letter case (an exact match wins, among
// case variants the first in byte order), a backslash separates directories as "/"
// does, trailing blanks and NULs are ignored; "*" or "?" give error 64, a drive
// letter ("C:") error 68, since no drive exists here.
#pragma once

#include "support/report/source_place.h"

#include <string>
#include <string_view>
#include <vector>

namespace heraldn {

struct ResolvedName {
  std::string path;            // the name as this file system spells it
  bool directoryFound = true;  // every directory named on the way exists
};

// The errors carry the name as given and what is wrong with it.
ResolvedName ResolveName(std::string_view name, SourcePlace where = SourcePlace::Here());

// The name component in the directory of an already resolved name, looked up there
// without regard to case: for files the run keeps beside another ("BULL.ANS~new").
ResolvedName ResolveBeside(const ResolvedName& neighbour, std::string_view component);

// The last component of a resolved name.
std::string_view LastComponent(const ResolvedName& name);

// The current directory, the board's, as an absolute path ("." when it cannot be told).
std::string BoardDirectoryText();

// The name for a sysop's eyes: the resolved path, relative to the current (board)
// directory when it lies inside it.
std::string DisplayName(const ResolvedName& name);

// True when the two names reach one file, whether or not it exists yet: the same
// file when both exist, else the same directory and the same name but for case.
bool NamesReachSameFile(const ResolvedName& first, const ResolvedName& second);
bool NamesReachSameFile(std::string_view a, std::string_view b);

// Every entry of the current directory that is the name but for case, sorted.
std::vector<std::string> CaseVariants(std::string_view name);

// True when the two names are the same letters but for case (ASCII letters only).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace heraldn
