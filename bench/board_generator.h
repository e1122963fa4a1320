// Writes news-like boards for the benchmark: a heraldn.cfg with all three bulletins
// and a news.txt of many items of realistic size, with colour markup, CR LF line
// ends and a share of items whose expiry date has long passed.
#pragma once

#include <cstdint>
#include <string>

namespace heraldn::bench {

struct BoardShape {
  int items = 10000;
  // Every item is expired with this probability; the others expire in 2078.
  double expiredShare = 0.1;
  bool midnightMaintenance = false;
  std::uint32_t seed = 1;
};

struct BoardSummary {
  long long newsBytes = 0;
  int items = 0;
  int expiredItems = 0;
};

// Both expiry dates read as the same day whatever the date order of the machine.
inline constexpr char kExpiredDate[] = "1 Jan 2000";
inline constexpr char kKeptDate[] = "31 Dec 2078";
inline constexpr char kSeparator[] = "***";

// The configuration text of a board (CR LF lines), bulletins named BULLETIN.ANS,
// BULLETIN.ASC and BULLETIN.TXT in the board's directory.
std::string BoardConfiguration(bool midnightMaintenance);

// Writes heraldn.cfg and news.txt into an existing directory, one item at a time so
// that a large board never sits in memory; the same shape always gives the same
// bytes. Throws std::runtime_error on failure.
BoardSummary WriteBoard(const std::string& directory, const BoardShape& shape);

}  // namespace heraldn::bench
