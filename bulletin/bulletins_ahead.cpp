#include "bulletin/bulletins_ahead.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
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
  bool Failed() {
    std::lock_guard lock(mutex_);
    return state_ == kFailed;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int state_ = kWaiting;
};

bool SameSettings(const BoardSettings& first, const BoardSettings& second) {
  return std::memcmp(&first, &second, sizeof first) == 0;
}

// The most bytes news.dat may still grow by while the import writes it: up to the
// last record it can number.
std::int64_t MostToCome(std::int32_t written) {
  return static_cast<std::int64_t>(kFirstItemWithoutRecord - 1 - written) * kNewsItemRecordLength;
}

// A job's bytes into its file. While the import still writes news.dat, each write
// leaves the room news.dat may yet take, so that a bulletin made ahead never fills
// the disk before the import's last record.
class GuardedFile final : public BulletinBytes {
 public:
  GuardedFile(ReplacementFile& file, const ImportedRecords& imported)
      : file_(file), imported_(imported) {}
  void Write(std::span<const std::string_view> pieces) override {
    Guard(pieces);
    file_.Write(pieces);
  }
  void Write(std::string_view bytes) { Write(std::span(&bytes, 1)); }

 private:
  void Guard(std::span<const std::string_view> pieces) const {
    const std::optional<std::int32_t> written = imported_.WrittenSoFar();
    if (!written) return;
    std::int64_t size = 0;
    for (std::string_view piece : pieces) size += static_cast<std::int64_t>(piece.size());
    if (file_.SpaceLeft() - size < MostToCome(*written)) throw NothingToReport();
  }

  ReplacementFile& file_;
  const ImportedRecords& imported_;
};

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

// Told of news.dat's blocks as the import writes them: once news.dat is large enough,
// plans the jobs for the turn that will write the first bulletin.
class BulletinsAhead::ImportStart final : public ImportWatch {
 public:
  ImportStart(BulletinsAhead& ahead, const BoardSettings& board) : ahead_(ahead), board_(board) {}
  void Written(int itemFile, std::int32_t records) noexcept override {
    ahead_.imported_.Written(records);
    if (tried_ || static_cast<std::int64_t>(records) * kNewsItemRecordLength < kWorthFrom) return;
    tried_ = true;
    try {
      ahead_.StartFromImport(itemFile, board_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the first turn plans again
    }
  }
  void Finished() noexcept override { ahead_.imported_.Finished(); }

 private:
  BulletinsAhead& ahead_;
  BoardSettings board_;
  bool tried_ = false;
};

ImportWatch& BulletinsAhead::WatchImport(const BoardSettings& board) {
  importStart_ = std::make_unique<ImportStart>(*this, board);
  return *importStart_;
}

void BulletinsAhead::StartFromImport(int itemFile, const BoardSettings& importBoard) {
  if (UsableProcessors() < 2) return;
  // The first bulletin is the first row the settings name, read by its stage.
  for (std::span<const BulletinFormat> stage : BulletinStages()) {
    const BoardSettings board = StageSettings(stage, importBoard);
    for (const BulletinFormat& row : stage) {
      if (row.NameIn(board.settings, board.outputs).empty()) continue;
      plannedFor_ = &row;
      plannedBoard_ = board;
      try {
        Plan(row, board, -1,
             [itemFile] { return DetachedRecordFile(itemFile, kNewsItemRecordLength); });
      } catch (...) {  // NOLINT(bugprone-empty-catch): the first turn plans again
      }
      StartThreads();
      return;
    }
  }
}

void BulletinsAhead::Start(const BulletinFormat& current, const BoardSettings& board,
                           const ItemRecordReader& reader) {
  if (started_) return;
  started_ = true;
  // The import is over before any turn.
  imported_.Finished();
  if (!jobs_.empty()) {
    // Made from the import on: kept where this turn is the one they were planned for,
    // and as the turn's own plan would have them.
    bool kept = &current == plannedFor_ && SameSettings(board, plannedBoard_) &&
                reader.FileSize() >= kWorthFrom;
    for (const std::unique_ptr<Job>& job : jobs_) {
      kept = kept && !job->progress.Failed() &&
             job->file->SpaceLeft() >= kRoomForBulletins * reader.FileSize();
    }
    if (kept) return;
    StopAll();
    stopping_.store(false, std::memory_order_relaxed);
  }
  if (reader.FileSize() < kWorthFrom) return;
  if (UsableProcessors() < 2) return;
  try {
    Plan(current, board, reader.FileSize(), [&reader] { return reader.Detach(); });
  } catch (...) {  // NOLINT(bugprone-empty-catch): what stopped it, its turn meets in order
  }
  StartThreads();
}

void BulletinsAhead::StartThreads() {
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
                          std::int64_t newsBytes,
                          const std::function<DetachedRecordFile()>& detach) {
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
    const BoardSettings seen = StageSettings(stage, board);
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
      // news.dat still growing: the room is looked at as each write goes out, and at
      // the first turn.
      if (newsBytes >= 0 && job->file->SpaceLeft() < kRoomForBulletins * newsBytes) return;
      if (job->copyOf != Job::kNone) {
        const Job& from = *jobs_[job->copyOf];
        job->source = from.file->OpenTemporaryToRead();
        job->sourceName = from.file->temporary();
        if (!job->source) return;
      } else {
        job->records = std::make_unique<DetachedItemRecords>(detach(), stopping_, &imported_);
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
    GuardedFile file(*job.file, imported_);
    file.Write(format->Prologue());
    WriteItems(*job.records, *format, reports, file);
    file.Write(format->Epilogue());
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
  imported_.Wake();
  for (const std::unique_ptr<Job>& job : jobs_) {
    if (job->thread.joinable()) job->thread.join();
  }
  jobs_.clear();
}

}  // namespace heraldn
