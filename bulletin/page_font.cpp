/*
 * Tries the paths in order and returns the whole contents of the first that passes the checks.
 * When none does, one warning naming the first path goes out and the caller gets nullopt.
 */
#include "bulletin/page_font.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "support/os/fd.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

// A font file is some 70 KB; anything far larger is not the one meant.
constexpr off_t kLargestFont = 4 * 1024 * 1024;

std::optional<Text> ReadFont(std::string_view path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; S_ISREG below then turns
  // it away.
  Fd fd(open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info;
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0 ||
      info.st_size > kLargestFont) {
    return std::nullopt;
  }
  Text bytes(static_cast<std::size_t>(info.st_size), '\0');
  // A short count, as when the file shrank after fstat, rejects it.
  if (fd.ReadAt(0, bytes.data(), bytes.size(), info.st_size) != info.st_size) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<Text> ReadPageFont(std::span<const std::string_view> paths) {
  for (std::string_view path : paths) {
    if (std::optional<Text> font = ReadFont(path)) return font;
  }
  Warn("page-font", std::string(paths.empty() ? "" : paths.front()), 0,
       "the font " + std::string(kPageFontFamily) +
           " is not there (Debian's package fonts-pc), so the web page shows the reader's own "
           "monospace font, in which the boxes may not join",
       "fonts not found");
  return std::nullopt;
}

}  // namespace heraldn
