#include "support/os/early_write_back.h"

#include <fcntl.h>

namespace heraldn {

namespace {

constexpr std::int64_t kStep = 1024 * 1024;

}  // namespace

void EarlyWriteBack::Written(const Fd& fd, std::int64_t end) {
  if (!enabled_ || end - handedOn_ < kStep) return;
#if defined(__linux__)
  // Starts the writing of the dirty pages and waits for nothing.
  sync_file_range(fd.get(), handedOn_, end - handedOn_, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
  handedOn_ = end;
}

}  // namespace heraldn
