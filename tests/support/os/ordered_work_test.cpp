#include "support/os/ordered_work.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

namespace heraldn {
namespace {

// Jobs handed out a few slots ahead and taken back in order give what running them
// one after another gives, whichever helper ran which.
TEST(OrderedWorkTest, ResultsComeBackInTheOrderGiven) {
  constexpr std::size_t kSlots = 4;
  std::array<int, kSlots> input{};
  std::array<long, kSlots> output{};
  OrderedWork work(3, kSlots, [&](std::size_t slot) {
    long sum = 0;
    for (int i = 0; i <= input[slot] * 1000; ++i) sum += i % 7;
    output[slot] = sum + input[slot];
  });
  std::vector<long> got;
  constexpr int kJobs = 200;
  int started = 0;
  for (int taken = 0; taken < kJobs; ++taken) {
    for (; started < kJobs && started - taken < static_cast<int>(kSlots); ++started) {
      input[static_cast<std::size_t>(started) % kSlots] = started % 13;
      work.Start(static_cast<std::size_t>(started) % kSlots);
    }
    work.Wait(static_cast<std::size_t>(taken) % kSlots);
    got.push_back(output[static_cast<std::size_t>(taken) % kSlots]);
  }
  for (int job = 0; job < kJobs; ++job) {
    long sum = 0;
    for (int i = 0; i <= job % 13 * 1000; ++i) sum += i % 7;
    EXPECT_EQ(sum + job % 13, got[static_cast<std::size_t>(job)]) << job;
  }
}

TEST(OrderedWorkTest, AJobsFailureIsThrownWhereItIsTakenBack) {
  OrderedWork work(2, 2, [](std::size_t slot) {
    if (slot == 1) throw std::runtime_error("slot 1 failed");
  });
  work.Start(0);
  work.Start(1);
  EXPECT_NO_THROW(work.Wait(0));
  EXPECT_THROW(work.Wait(1), std::runtime_error);
  work.Start(1);  // the slot serves again
  EXPECT_THROW(work.Wait(1), std::runtime_error);
}

// Without helpers (none asked for, or none the system would start) each job runs
// on the calling thread as it is handed out, and its failure still waits for Wait.
TEST(OrderedWorkTest, WithoutHelpersEachJobRunsAsItIsStarted) {
  std::vector<std::size_t> ran;
  const std::thread::id caller = std::this_thread::get_id();
  bool onCaller = true;
  OrderedWork work(0, 3, [&](std::size_t slot) {
    onCaller = onCaller && std::this_thread::get_id() == caller;
    ran.push_back(slot);
    if (slot == 2) throw std::runtime_error("slot 2 failed");
  });
  work.Start(1);
  work.Start(0);
  EXPECT_EQ((std::vector<std::size_t>{1, 0}), ran);
  work.Start(2);
  work.Wait(1);
  work.Wait(0);
  EXPECT_THROW(work.Wait(2), std::runtime_error);
  EXPECT_TRUE(onCaller);
}

TEST(OrderedWorkTest, StoppingWithJobsQueuedDropsThem) {
  std::array<bool, 8> ran{};
  {
    OrderedWork work(1, ran.size(), [&ran](std::size_t slot) { ran[slot] = true; });
    for (std::size_t slot = 0; slot < ran.size(); ++slot) work.Start(slot);
  }
  // Whatever ran, ran whole; the helper is gone and nothing hangs.
  SUCCEED();
}

// The helpers come from the processors the process may run on (taskset, a cpuset),
// not from those online: none on one or two, one fewer than there are on a few, and
// no more than the writes of the calling thread can use on many.
TEST(OrderedWorkTest, HelpersFollowTheProcessorsThisProcessMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  const struct {
    int processors;
    int helpers;
  } kCases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 3}, {6, 3}};
  for (const auto& limit : kCases) {
    if (limit.processors > CPU_COUNT(&allowed)) continue;
    // The first processors of those allowed, for this thread alone.
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < limit.processors; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      CPU_SET(cpu, &chosen);
      ++taken;
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof chosen, &chosen));
    EXPECT_EQ(limit.processors, OrderedWork::UsableProcessors());
    EXPECT_EQ(limit.helpers, OrderedWork::HelpersForThisMachine()) << limit.processors;
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof allowed, &allowed));
  EXPECT_EQ(CPU_COUNT(&allowed), OrderedWork::UsableProcessors());
}

}  // namespace
}  // namespace heraldn
