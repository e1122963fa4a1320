#include "support/os/ordered_work.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace heraldn {

namespace {

// Beyond this many helpers the writes of the calling thread set the pace.
constexpr unsigned kMostHelpers = 3;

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
  lock.unlock();
  queued_.notify_one();
}

void OrderedWork::Wait(std::size_t slot) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return done_[slot]; });
  if (failures_[slot]) std::rethrow_exception(std::exchange(failures_[slot], nullptr));
}

void OrderedWork::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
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
  finished_.notify_all();
}

int OrderedWork::HelpersForThisMachine() {
  // Asked once: the count comes from a file of the system each time.
  static const int helpers = [] {
    unsigned processors = std::thread::hardware_concurrency();
    if (processors <= 1) return 0;
    return static_cast<int>(std::min(processors - 1, kMostHelpers));
  }();
  return helpers;
}

}  // namespace heraldn
