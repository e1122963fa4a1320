#include "support/os/fd.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace heraldn {

void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

int SyncFd(int fd) {
  if (fsync(fd) != 0 && errno != EINVAL) return errno;
  return 0;
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

Fd::~Fd() { Close(); }

int Fd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int Fd::Close() {
  if (fd_ < 0) return 0;
  int fd = Release();
  // EINTR still closes the descriptor on Linux; a retry could close another file.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

int Fd::WriteAllAt(std::int64_t offset, const char* data, std::size_t size) const {
  const std::string_view whole(data, size);
  return WriteAllAt(offset, std::span(&whole, 1));
}

int Fd::WriteAllAt(std::int64_t offset, std::span<const std::string_view> pieces) const {
  // The system takes at most IOV_MAX pieces a call; a few at a time is plenty here.
  constexpr int kPiecesACall = 16;
  std::size_t next = 0;  // the first piece not wholly written
  std::size_t done = 0;  // the bytes of it written already
  for (;;) {
    while (next < pieces.size() && done == pieces[next].size()) {
      ++next;
      done = 0;
    }
    if (next == pieces.size()) return 0;
    iovec parts[kPiecesACall];
    int count = 0;
    for (std::size_t i = next; i < pieces.size() && count < kPiecesACall; ++i) {
      std::size_t skip = i == next ? done : 0;
      parts[count].iov_base = const_cast<char*>(pieces[i].data() + skip);
      parts[count].iov_len = pieces[i].size() - skip;
      ++count;
    }
    ssize_t written =
        count == 1 ? pwrite(fd_, parts[0].iov_base, parts[0].iov_len, static_cast<off_t>(offset))
                   : pwritev(fd_, parts, count, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    offset += written;
    auto left = static_cast<std::size_t>(written);
    // The pieces written go; one written in part is taken up where it was cut.
    while (left > 0) {
      std::size_t rest = pieces[next].size() - done;
      if (left < rest) {
        done += left;
        break;
      }
      left -= rest;
      ++next;
      done = 0;
    }
  }
}

ssize_t Fd::ReadAt(std::int64_t offset, char* data, std::size_t size, std::int64_t knownEnd) const {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got =
        pread(fd_, data + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (done < size && knownEnd >= 0 && offset + static_cast<std::int64_t>(done) >= knownEnd) break;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace heraldn
