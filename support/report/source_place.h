// The place in the source from which an operation was called: the public support
// operations take it as a default argument, so that an error names the caller's
// place, and every call site of a failing operation has an address of its own.
#pragma once

namespace heraldn {

struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  // As a default argument, the place of the call that uses the default.
  static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};

}  // namespace heraldn
