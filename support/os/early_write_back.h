// The data of a file that is to be flushed to disk, handed to the system's writeback
// a megabyte at a time as it is written, so that the disk works while the run goes
// on and the flush at the end waits only for the rest. A hint: where the system
// offers no such call, or refuses it, nothing changes.
#pragma once

#include <cstdint>

#include "support/os/fd.h"

namespace heraldn {

class EarlyWriteBack {
 public:
  // Off until enabled: most files are never flushed, and their data need not hurry.
  void Enable() { enabled_ = true; }
  // The file's bytes up to end are written; a megabyte or more not yet handed on goes.
  void Written(const Fd& fd, std::int64_t end);

 private:
  bool enabled_ = false;
  std::int64_t handedOn_ = 0;
};

}  // namespace heraldn
