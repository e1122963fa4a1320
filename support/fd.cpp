/*
 * Owns a descriptor and carries reads and writes through to their full size, going on after a
 * short transfer and repeating a call that a signal broke off. An Fd that owns nothing holds -1;
 * assignment and the destructor both go through Close, which empties the object before the system
 * call. WriteAllAt answers 0 or an errno, ReadAt the bytes read or a negative errno.
 */
#include "support/fd.h"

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
  while (size > 0) {
    ssize_t written = pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return 0;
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
    // Spares the extra read that would only return 0: with offset 90, size 20 and knownEnd 100, a
    // first read of 10 bytes ends the loop. A negative knownEnd turns this off.
    if (done < size && knownEnd >= 0 && offset + static_cast<std::int64_t>(done) >= knownEnd) break;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace heraldn
