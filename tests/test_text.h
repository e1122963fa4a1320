// Texts that tests build again and again.
#pragma once

#include <cstddef>
#include <string>

namespace heraldn::testing {

// count copies of c, count an int as the fields' widths are.
inline std::string Repeat(int count, char c) {
  return std::string(static_cast<std::size_t>(count), c);
}

}  // namespace heraldn::testing
