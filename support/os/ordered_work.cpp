#include "support/os/ordered_work.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace heraldn {

namespace {

// Beyond this many helpers the writes of the calling thread set the pace.
constexpr int kMostHelpers = 3;

}  // namespace

OrderedWork::OrderedWork(int helpers, std::size_t slots, std::function<void(std::size_t)> work)
    : work_(std::move(work)), done_(slots, false), failures_(slots) {
  // Signals stay with the calling thread, whose handlers restore the console.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  // Room first, so that only the start of a thread can fail in the loop.
  helpers_.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
  try {
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Serve(); });
  } catch (const std::system_error&) {
    // A system that refuses more threads (a task limit) leaves the work to fewer.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

OrderedWork::~OrderedWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void OrderedWork::Start(std::size_t slot) {
  std::unique_lock lock(mutex_);
  done_[slot] = false;
  failures_[slot] = nullptr;
  if (helpers_.empty()) {
    Run(slot, lock);
    return;
  }
  queue_.push_back(slot);
  // A helper at work takes the job when it is done: only an idle one is woken.
  const bool wake = idle_ > 0;
  lock.unlock();
  if (wake) queued_.notify_one();
}

void OrderedWork::Wait(std::size_t slot) {
  std::unique_lock lock(mutex_);
  awaited_ = slot;
  finished_.wait(lock, [&] { return done_[slot]; });
  awaited_ = kNoSlot;
  if (failures_[slot]) std::rethrow_exception(std::exchange(failures_[slot], nullptr));
}

void OrderedWork::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    std::size_t slot = queue_.front();
    queue_.pop_front();
    Run(slot, lock);
  }
}

// The job of slot, run with the lock let go; its end is noted under the lock.
void OrderedWork::Run(std::size_t slot, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    work_(slot);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  failures_[slot] = failure;
  done_[slot] = true;
  // The calling thread waits for one slot at a time: the end of another wakes nobody.
  if (slot == awaited_) finished_.notify_one();
}

int OrderedWork::UsableProcessors() {
  // The processors the process may run on (taskset, a container's cpuset), not those
  // online: helpers beyond them only take turns with the calling thread.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U));
  }
  return std::max(CPU_COUNT(&allowed), 1);
}

int OrderedWork::HelpersFor(int processors) {
  // On two processors a helper was measured slower than none: it takes turns with the
  // calling thread's writes and the kernel's work for them.
  if (processors <= 2) return 0;
  return std::min(processors - 1, kMostHelpers);
}

int OrderedWork::HelpersForThisMachine() { return HelpersFor(UsableProcessors()); }

}  // namespace heraldn
