// Files the fuzz targets write for each input; any failure is the harness's own
// and traps at once.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

inline void WriteWholeFile(const char* name, std::string_view bytes) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) __builtin_trap();
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) __builtin_trap();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  close(fd);
}

inline std::string ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) __builtin_trap();
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0) __builtin_trap();
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}
