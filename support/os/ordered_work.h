// Jobs spread over helper threads and taken back in the order they were handed out.
// The calling thread keeps every read, write and report to itself; the helpers only
// work on memory the caller set aside for each job (its slot), so a run's files and
// messages come in the same order as without them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace heraldn {

class OrderedWork {
 public:
  // Up to helpers threads run work(slot) for the slots (0 .. slots - 1) handed to
  // Start: as many as the system lets start. With none, Start runs each job itself.
  OrderedWork(int helpers, std::size_t slots, std::function<void(std::size_t)> work);
  // Lets the jobs under way end, drops those not begun and joins the helpers.
  ~OrderedWork();
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Queues the job of slot, which must not be under way.
  void Start(std::size_t slot);
  // Waits until the job of slot has run; what the job threw is thrown here.
  void Wait(std::size_t slot);

  // How many helpers a job list is worth on the processors this process may use:
  // none on one or two.
  static int HelpersForThisMachine();
  static int HelpersFor(int processors);
  // The processors this process may run on, at least 1.
  static int UsableProcessors();

 private:
  void Serve();
  void Run(std::size_t slot, std::unique_lock<std::mutex>& lock);

  std::function<void(std::size_t)> work_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::size_t> queue_;
  std::vector<bool> done_;
  std::vector<std::exception_ptr> failures_;
  bool stopping_ = false;
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::size_t awaited_ = kNoSlot;  // the slot the calling thread waits for
  int idle_ = 0;                   // helpers waiting for a job
  std::vector<std::thread> helpers_;
};

}  // namespace heraldn
