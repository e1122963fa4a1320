#include "bulletin/bulletins_ahead.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "bulletin/block_writer.h"
#include "bulletin/bulletin_target.h"
#include "bulletin/item_format.h"
#include "support/os/processors.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

// A disk with less room than this many times news.dat's size could fill up with the
// bulletins made at once where one after another would fit: then none is made ahead.
constexpr std::int64_t kRoomForBulletins = 4;

enum JobState : int { kWaiting, kMade, kFailed };

// What the format notes of an item is the turn's to report, in its order: a bulletin
// whose items note anything is not made ahead.
struct NothingToReport final {};

class SilentReports final : public ItemReports {
 public:
  void MarkupNamesNoColour(const NewsItemRecord& /*item*/, int /*slot*/) override {
    throw NothingToReport();
  }
  [[noreturn]] void HeaderTooWide(const NewsItemRecord& /*item*/) override {
    throw NothingToReport();
  }
};

// How a job ended, for its turn and for a copy of its bytes, which wait for it.
class Progress {
 public:
  void End(bool made) {
    {
      std::lock_guard lock(mutex_);
      state_ = made ? kMade : kFailed;
    }
    ended_.notify_all();
  }
  // Waits until the job has ended, or the run stops making bulletins ahead once Wake
  // is called: its state.
  int WaitForEnd(const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    ended_.wait(lock,
                [&] { return state_ != kWaiting || stopping.load(std::memory_order_relaxed); });
    return state_;
  }
  void Wake() {
    { std::lock_guard lock(mutex_); }
    ended_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int state_ = kWaiting;
};

bool SameSettings(const BoardSettings& first, const BoardSettings& second) {
  return std::memcmp(&first, &second, sizeof first) == 0;
}

}  // namespace

struct BulletinsAhead::Job {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const BulletinFormat* row = nullptr;
  BoardSettings board;  // as its turn must read them
  std::unique_ptr<ReplacementFile> file;
  std::unique_ptr<DetachedItemRecords> records;  // for bytes made from news.dat
  std::size_t copyOf = kNone;                    // else the job whose bytes it copies
  Fd source;                                     // that job's file, to read
  ResolvedName sourceName;
  Progress progress;
  bool taken = false;  // by its turn
  std::thread thread;
};

BulletinsAhead::BulletinsAhead() = default;

BulletinsAhead::~BulletinsAhead() { StopAll(); }

void BulletinsAhead::Start(const BulletinFormat& current, const BoardSettings& board,
                           const ItemRecordReader& reader) {
  if (started_) return;
  started_ = true;
  if (reader.FileSize() < kWorthFrom) return;
  if (UsableProcessors() < 2) return;
  try {
    Plan(current, board, reader);
  } catch (...) {  // NOLINT(bugprone-empty-catch): what stopped it, its turn meets in order
  }
  // Signals stay with the run's own thread, whose handlers restore the console.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (const std::unique_ptr<Job>& job : jobs_) {
    try {
      job->thread = std::thread([this, &job = *job] { Run(job); });
    } catch (const std::system_error&) {
      // A system that refuses a thread: the turns from this one on make their own.
      job->progress.End(false);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The jobs, in the rows' order, up to the first row that cannot be made ahead.
void BulletinsAhead::Plan(const BulletinFormat& current, const BoardSettings& board,
                          const ItemRecordReader& reader) {
  // Every bulletin the run names: a file made ahead reaches none but its own.
  std::vector<std::pair<const BulletinFormat*, ResolvedName>> named;
  for (const BulletinFormat& row : kBulletinFormats) {
    const Text name = row.NameIn(board.settings, board.outputs);
    if (!name.empty()) named.emplace_back(&row, ResolveName(name));
  }
  const auto reachesAnother = [&named](const ResolvedName& name, const BulletinFormat* own) {
    for (const auto& [row, other] : named) {
      if (row != own && NamesReachSameFile(name, other)) return true;
    }
    return false;
  };
  bool later = false;
  for (std::span<const BulletinFormat> stage : BulletinStages()) {
    if (!later) {
      later = &current >= stage.data() && &current < stage.data() + stage.size();
      continue;
    }
    const BoardSettings seen{
        board.settings, StageReadsOutputs(stage) ? board.outputs : OutputSettingsRecord::None()};
    for (const BulletinFormat& row : stage) {
      const Text nameText = row.NameIn(seen.settings, seen.outputs);
      if (nameText.empty()) continue;
      if (row.makeBytes != nullptr) return;
      const ResolvedName target = BulletinTarget(seen.settings, seen.outputs, row, nameText);
      const Text temporaryName = TemporaryName(target);
      if (reachesAnother(target, &row) ||
          reachesAnother(ResolveBeside(target, temporaryName), nullptr) ||
          ReplacementFile::MayBeLeftBehind(target, temporaryName)) {
        return;
      }
      auto job = std::make_unique<Job>();
      job->row = &row;
      job->board = seen;
      for (std::size_t earlier = 0; earlier < jobs_.size(); ++earlier) {
        if (jobs_[earlier]->row->SameBytesAs(row)) {
          job->copyOf = earlier;
          break;
        }
      }
      // Bytes its turn would copy from a bulletin written before are made ahead only
      // as a copy of one made ahead itself.
      const bool copiesWritten = std::any_of(named.begin(), named.end(), [&](const auto& other) {
        return other.first < stage.data() && other.first->SameBytesAs(row);
      });
      if (job->copyOf == Job::kNone && copiesWritten) return;
      job->file = std::make_unique<ReplacementFile>(target, temporaryName);
      if (job->file->SpaceLeft() < kRoomForBulletins * reader.FileSize()) return;
      if (job->copyOf != Job::kNone) {
        const Job& from = *jobs_[job->copyOf];
        job->source = from.file->OpenTemporaryToRead();
        job->sourceName = from.file->temporary();
        if (!job->source) return;
      } else {
        job->records = std::make_unique<DetachedItemRecords>(reader.Detach(), stopping_);
        if (!job->records->Opened()) return;
      }
      jobs_.push_back(std::move(job));
    }
  }
}

void BulletinsAhead::Run(Job& job) {
  bool made = false;
  try {
    made = Make(job);
  } catch (...) {  // NOLINT(bugprone-empty-catch): its turn makes it again
  }
  job.progress.End(made);
}

bool BulletinsAhead::Make(Job& job) {
  if (job.copyOf != Job::kNone) {
    // Once its bytes are all in the file: a copy that followed them as they were
    // written was measured to cost more CPU time than it saved.
    if (jobs_[job.copyOf]->progress.WaitForEnd(stopping_) != kMade) return false;
    if (stopping_.load(std::memory_order_relaxed)) return false;
    job.file->CopyFrom(job.source.get(), job.sourceName);
  } else {
    const std::unique_ptr<ItemFormat> format =
        job.row->makeFormat(job.board.settings, job.board.outputs);
    SilentReports reports;
    job.file->Write(format->Prologue());
    WriteItems(*job.records, *format, reports, *job.file);
    job.file->Write(format->Epilogue());
  }
  // A copy of these bytes reads them from the file.
  job.file->WriteOut();
  return true;
}

std::unique_ptr<ReplacementFile> BulletinsAhead::Take(const BulletinFormat& row,
                                                      const BoardSettings& board,
                                                      const ResolvedName& name) {
  for (const std::unique_ptr<Job>& job : jobs_) {
    if (job->row != &row || job->file == nullptr) continue;
    bool made = SameSettings(job->board, board) && job->file->target().path == name.path &&
                (job->copyOf == Job::kNone || jobs_[job->copyOf]->taken);
    made = made && job->progress.WaitForEnd(stopping_) == kMade;
    if (made) {
      job->taken = true;
      return std::move(job->file);
    }
    // The board is not as the bytes were made for: nothing made ahead is taken.
    StopAll();
    break;
  }
  return nullptr;
}

void BulletinsAhead::StopAll() {
  stopping_.store(true, std::memory_order_relaxed);
  // A copy waiting for bytes that will not come is woken to stop.
  for (const std::unique_ptr<Job>& job : jobs_) job->progress.Wake();
  for (const std::unique_ptr<Job>& job : jobs_) {
    if (job->thread.joinable()) job->thread.join();
  }
  jobs_.clear();
}

}  // namespace heraldn
