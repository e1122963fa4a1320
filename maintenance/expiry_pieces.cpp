/*
 * Collects the pieces of one item behind itemBegin_, all marked kKept for the time being, until
 * EndItem gives them their real target and moves itemBegin_ past them. Pieces that touch and agree
 * in kind and target are merged. Once a limit is passed both stores are emptied, and later calls
 * add nothing.
 */
#include "maintenance/expiry_pieces.h"

#include <sys/stat.h>

#include "news/news_item_text.h"

namespace heraldn {

namespace {

ExpiryPieceLimits pieceLimits;

}  // namespace

std::optional<NewsFileStamp> StampOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return NewsFileStamp{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino), info.st_size, info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec};
}

ExpiryPieceLimits CurrentExpiryPieceLimits() { return pieceLimits; }

void SetExpiryPieceLimitsForTest(const ExpiryPieceLimits& limits) { pieceLimits = limits; }

void ExpiryPieces::AddLine(std::string_view written) {
  if (dropped_) return;
  const std::string_view end = ItemLineEnd(written);
  // The offset is taken before texts_ grows: with 100 bytes held, a line of 10 and its CR LF give
  // offset 100, size 12.
  Piece piece{static_cast<std::int64_t>(texts_.size()),
              static_cast<std::int64_t>(written.size() + end.size()), true, Target::kKept};
  texts_ += written;
  texts_ += end;
  Add(piece);
}

void ExpiryPieces::EndItem(Target target) {
  if (dropped_) return;
  for (std::size_t i = itemBegin_; i < pieces_.size(); ++i) pieces_[i].target = target;
  // The item's first piece may follow the last of the item before in the same file.
  if (itemBegin_ > 0 && itemBegin_ < pieces_.size() &&
      Join(pieces_[itemBegin_ - 1], pieces_[itemBegin_])) {
    // Join has already lengthened the earlier piece, so this one must go: 0+200 and 200+50 leave
    // 0+250.
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(itemBegin_));
  }
  itemBegin_ = pieces_.size();
}

void ExpiryPieces::AddTail(std::int64_t offset, std::int64_t size) {
  AddRange(offset, size);
  EndItem(Target::kKept);
}

void ExpiryPieces::CheckLimits() {
  if (pieces_.size() <= limits_.pieces && texts_.size() <= limits_.textBytes) return;
  dropped_ = true;
  pieces_ = {};
  texts_ = {};
}

}  // namespace heraldn
