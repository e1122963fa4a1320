#include "support/os/gathered_writes.h"

#include <algorithm>

namespace heraldn {

int GatheredWrites::Add(const Fd& fd, std::int64_t offset,
                        std::span<const std::string_view> pieces) {
  if (!Follows(offset)) {
    if (int error = WriteOut(fd); error != 0) return error;
  }
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (gathered_.empty()) {
    if (size >= kDirect) return Write(fd, offset, pieces, size);
    start_ = offset;
  }
  for (std::string_view piece : pieces) gathered_.append(piece);
  return gathered_.size() >= kWriteOut ? WriteOut(fd) : 0;
}

int GatheredWrites::WriteOut(const Fd& fd) {
  if (gathered_.empty()) return 0;
  const std::string_view whole(gathered_);
  int error = Write(fd, start_, std::span(&whole, 1), whole.size());
  if (error == 0) gathered_.clear();
  return error;
}

int GatheredWrites::Write(const Fd& fd, std::int64_t offset,
                          std::span<const std::string_view> pieces, std::size_t size) {
  if (int error = fd.WriteAllAt(offset, pieces); error != 0) return error;
  const std::int64_t end = offset + static_cast<std::int64_t>(size);
  writtenUpTo_ = std::max(writtenUpTo_, end);
  writeBack_.Written(fd, end);
  return 0;
}

}  // namespace heraldn
