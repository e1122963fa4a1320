// What the rewrite writes for each item of news.txt, as the survey found it while it
// read the items: ranges of news.txt whose bytes stand there as they are written, and
// texts written anew, in the order of the file, each bound for News.old or the new
// news file. With them the rewrite copies news.txt by ranges instead of reading its
// items again, as long as news.txt is still the file the survey read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "support/text/text.h"

namespace heraldn {

// Which file news.txt was when it was opened, down to its size and modification
// time: a file changed in between shows another stamp.
struct NewsFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool operator==(const NewsFileStamp&) const = default;
};
// The stamp of an open descriptor; nothing when fstat fails.
std::optional<NewsFileStamp> StampOf(int fd);

// How much the survey gathers before it gives up on the pieces (the rewrite then
// reads the items again), and how much the rewrite reads at a time.
struct ExpiryPieceLimits {
  bool gather = true;
  std::size_t pieces = 64 * 1024;
  std::size_t textBytes = 1024 * 1024;
  std::size_t readBytes = 128 * 1024;
};
ExpiryPieceLimits CurrentExpiryPieceLimits();
// For tests: other limits; gather false leaves every rewrite to the items' reading.
void SetExpiryPieceLimitsForTest(const ExpiryPieceLimits& limits);

class ExpiryPieces {
 public:
  // Where a piece goes: the new news file, or News.old.
  enum class Target : std::uint8_t { kKept, kMoved };
  struct Piece {
    std::int64_t offset = 0;  // in news.txt, or in the texts for a text written anew
    std::int64_t size = 0;
    bool anew = false;
    Target target = Target::kKept;
  };

  ExpiryPieces(const NewsFileStamp& stamp, const ExpiryPieceLimits& limits)
      : stamp_(stamp), limits_(limits) {}

  // The pieces of the item being read, in order: bytes of news.txt from offset on,
  // and a line written anew (its CR LF added).
  // Inline: the survey adds two or three for every item.
  void AddRange(std::int64_t offset, std::int64_t size) {
    if (size > 0) Add({offset, size, false, Target::kKept});
  }
  void AddLine(std::string_view written);
  // The item read ends, bound for target.
  void EndItem(Target target);
  // Bytes of news.txt that stay in the new news file after every item.
  void AddTail(std::int64_t offset, std::int64_t size);
  // The limits were passed: what was gathered is gone, and nothing more is.
  bool Dropped() const { return dropped_; }

  const NewsFileStamp& Stamp() const { return stamp_; }
  std::span<const Piece> Pieces() const { return pieces_; }
  std::string_view TextOf(const Piece& piece) const {
    return std::string_view(texts_).substr(static_cast<std::size_t>(piece.offset),
                                           static_cast<std::size_t>(piece.size));
  }

 private:
  // Adds a piece of the item being read, joined to the one before where it follows it.
  void Add(const Piece& piece) {
    if (dropped_) return;
    if (pieces_.size() > itemBegin_ && Join(pieces_.back(), piece)) {
      if (piece.anew) CheckLimits();
      return;
    }
    pieces_.push_back(piece);
    CheckLimits();
  }
  static bool Join(Piece& before, const Piece& after) {
    if (before.anew != after.anew || before.target != after.target ||
        before.offset + before.size != after.offset) {
      return false;
    }
    before.size += after.size;
    return true;
  }
  void CheckLimits();

  NewsFileStamp stamp_;
  ExpiryPieceLimits limits_;
  std::vector<Piece> pieces_;
  Text texts_;
  std::size_t itemBegin_ = 0;  // the first piece of the item being read
  bool dropped_ = false;
};

}  // namespace heraldn
