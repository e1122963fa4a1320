// The number of the error a call stops the run with, so that tests can assert on an
// error stop in-process.
#pragma once

#include "support/report/run_error.h"

namespace heraldn::testing {

// 0 when the call returns normally.
template <typename Call>
int ErrorOf(Call&& call) {
  try {
    call();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace heraldn::testing
