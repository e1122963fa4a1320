#include "support/os/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace heraldn {
namespace {

// The processors come from those the process may run on (taskset, a cpuset), not
// from those online.
TEST(ProcessorsTest, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  for (int processors : {1, 2, 3}) {
    if (processors > CPU_COUNT(&allowed)) continue;
    // The first processors of those allowed, for this thread alone.
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      CPU_SET(cpu, &chosen);
      ++taken;
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof chosen, &chosen));
    EXPECT_EQ(processors, UsableProcessors());
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof allowed, &allowed));
  EXPECT_EQ(CPU_COUNT(&allowed), UsableProcessors());
}

}  // namespace
}  // namespace heraldn
