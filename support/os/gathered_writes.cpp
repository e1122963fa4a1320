#include "support/os/gathered_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  // Room for a whole write-out and the piece that completes it, taken once the bytes
  // gathered are many: grown piece by piece, the buffer would be copied and its new
  // pages touched afresh each time it doubles. A file of a few bytes keeps a small one.
  if (gathered_.size() + size > kDirect && gathered_.capacity() < kWriteOut) {
    gathered_.reserve(kWriteOut + kDirect);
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

int GatheredWrites::Copy(const Fd& fd, std::int64_t offset, int source, std::int64_t& copied) {
  copied = 0;
  if (int error = WriteOut(fd); error != 0) return error;
  loff_t at = offset;
  const ssize_t done = copy_file_range(source, nullptr, fd.get(), &at, kWriteOut, 0);
  if (done < 0) return errno;
  copied = done;
  const std::int64_t end = offset + copied;
  writtenUpTo_ = std::max(writtenUpTo_, end);
  writeBack_.Written(fd, end);
  return 0;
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
