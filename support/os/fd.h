// A file descriptor with one owner: it closes in its destructor, moves but never
// copies, and offers Close() for callers that must know whether the close worked.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace heraldn {

// Writes every byte to fd, over short writes and EINTR; a descriptor that takes no
// more is left at that (the console and diagnostics go on without it).
void WriteAllTo(int fd, std::string_view bytes);

// Makes what was written to fd durable: 0, or the errno of a failed fsync. EINVAL,
// a file system that offers no fsync for it, is no failure.
int SyncFd(int fd);

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();
  // 0, or the errno of a failed close; the descriptor is gone either way.
  int Close();

  // Writes every byte at offset, over short writes and EINTR: 0, or the errno of the
  // failing write (ENOSPC when a write stores nothing).
  int WriteAllAt(std::int64_t offset, const char* data, std::size_t size) const;
  // The same for pieces written one after the other, in as few calls as the system
  // takes them: the file ends up as if their bytes had been one piece.
  int WriteAllAt(std::int64_t offset, std::span<const std::string_view> pieces) const;
  // Reads up to size bytes at offset, over short reads and EINTR, stopping only at
  // the end of the file: the count, or minus the errno. With knownEnd, the size the
  // caller knows the file to have, a short read that reaches it is taken as the end
  // without a read more to learn so.
  ssize_t ReadAt(std::int64_t offset, char* data, std::size_t size,
                 std::int64_t knownEnd = -1) const;

 private:
  int fd_ = -1;
};

}  // namespace heraldn
