// The names of the files the run reads and writes in the board's directory. Names
// are matched without regard to case, so each spelling reaches the same file.
#pragma once

namespace heraldn {

inline constexpr const char* kConfigurationFile = "heraldn.cfg";
inline constexpr const char* kSettingsFile = "heraldn.dat";
inline constexpr const char* kItemFile = "news.dat";
inline constexpr const char* kNewsSource = "news.txt";
inline constexpr const char* kArchive = "News.old";

}  // namespace heraldn
