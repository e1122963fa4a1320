// The bytes bound for one descriptor, gathered into large writes: bytes that follow
// what is gathered join it, and it goes out once it holds a megabyte; bytes for any
// other place send it out first. A piece of kDirect bytes or more, with nothing
// gathered, goes out at once, without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/os/early_write_back.h"
#include "support/os/fd.h"

namespace heraldn {

class GatheredWrites {
 public:
  static constexpr std::size_t kWriteOut = 1024 * 1024;
  static constexpr std::size_t kDirect = 64 * 1024;

  // Puts the pieces' bytes, one after the other, at offset (from 0) of fd: 0, or the
  // errno of a failed write.
  int Add(const Fd& fd, std::int64_t offset, std::span<const std::string_view> pieces);
  int Add(const Fd& fd, std::int64_t offset, std::string_view bytes) {
    return Add(fd, offset, std::span(&bytes, 1));
  }
  // Writes out what is gathered: 0, or the errno of the failed write, which leaves it
  // gathered.
  int WriteOut(const Fd& fd);

  // Copies bytes of source from its own offset on to offset of fd inside the kernel
  // (copy_file_range), what is gathered written out first: 0, with copied the bytes
  // copied (none at the source's end), or the errno of the failed copy (ENOSYS,
  // EXDEV, EINVAL, EOPNOTSUPP: the kernel copies nothing between these files).
  int Copy(const Fd& fd, std::int64_t offset, int source, std::int64_t& copied);
  // The end (from 0) of the furthest bytes written so far; 0 before any.
  std::int64_t WrittenUpTo() const { return writtenUpTo_; }
  // Where bytes must go to join what is gathered (nothing gathered: anywhere).
  bool Follows(std::int64_t offset) const {
    return gathered_.empty() || offset == start_ + static_cast<std::int64_t>(gathered_.size());
  }
  // For a file that is to be flushed: the bytes written start for the disk at once.
  void WriteBackEarly() { writeBack_.Enable(); }

 private:
  int Write(const Fd& fd, std::int64_t offset, std::span<const std::string_view> pieces,
            std::size_t size);

  std::string gathered_;
  std::int64_t start_ = 0;  // the offset of gathered_'s first byte
  std::int64_t writtenUpTo_ = 0;
  EarlyWriteBack writeBack_;
};

}  // namespace heraldn
