#include "app/bulletin_preview.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/board_check.h"
#include "app/board_prediction.h"
#include "app/program_run.h"
#include "app/terminal_bulletin.h"
#include "bulletin/bulletin_writer.h"
#include "config/board_files.h"
#include "support/console.h"
#include "support/diagnostics.h"
#include "support/fd.h"
#include "support/file_table.h"
#include "support/run_lock.h"
#include "support/text_input.h"

namespace heraldn {

namespace {

constexpr int kStopped = 1;
// The bulletin goes out in pieces of about this size, so that a preview of any board
// holds no more of it than that.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Where the bulletin's bytes go: straight to the standard output when it is
// redirected; on a terminal as a caller's screen shows them, through the sysop's
// pager ($PAGER, else less -R), or straight out when none starts.
class PreviewOutput {
 public:
  PreviewOutput() : terminal_(isatty(STDOUT_FILENO) == 1), view_(ConsoleUsesUtf8()) {
    if (!terminal_) return;
    const char* pager = std::getenv("PAGER");
    std::string command = pager != nullptr && *pager != '\0' ? pager : "less -R";
    std::signal(SIGPIPE, SIG_IGN);
    pager_ = popen(command.c_str(), "w");
  }
  ~PreviewOutput() {
    if (pager_ != nullptr) pclose(pager_);
  }
  PreviewOutput(const PreviewOutput&) = delete;
  PreviewOutput& operator=(const PreviewOutput&) = delete;

  void Add(std::string_view bytes) {
    if (terminal_) {
      view_.Add(bytes, piece_);
    } else {
      piece_ += bytes;
    }
    if (piece_.size() >= kPieceBytes) Send();
  }
  // The end of the bulletin: what is left goes out, and the pager is waited for.
  void Finish() {
    if (terminal_) view_.Finish(piece_);
    Send();
    if (pager_ != nullptr) pclose(std::exchange(pager_, nullptr));
  }

 private:
  void Send() {
    if (pager_ != nullptr) {
      fwrite(piece_.data(), 1, piece_.size(), pager_);
    } else {
      WriteAllTo(STDOUT_FILENO, piece_);
    }
    piece_.clear();
  }

  bool terminal_;
  TerminalBulletin view_;
  FILE* pager_ = nullptr;
  std::string piece_;
};

int Stopped(const RunError& error, RunLock& lock, const std::vector<Finding>& warnings) {
  CloseAllFilesAfterError();
  lock.Release();
  WriteWarnings(warnings);
  WriteErrorLine(error);
  return kStopped;
}

}  // namespace

int PreviewBulletin(int waitSeconds) {
  RunLock lock;
  BoardPrediction prediction;
  std::vector<Finding> warnings;
  int source = 0;
  try {
    PrepareBoardAccess();
    if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
    // The check's reading of the board first, so that whatever would stop the run
    // stops the preview before it shows a byte.
    BoardJudgement judgement = JudgeBoard();
    if (!judgement.errors.empty()) throw judgement.errors.front();
    prediction = judgement.prediction;
    warnings = TakeWarnings();
    // The items are read again, without the lock, from the news.txt that was judged:
    // a pager may take the sysop's time, and a run must not wait for it.
    if (ReadsRemainingItems(prediction)) {
      source = AvailableFileNumber();
      OpenTextInput(kNewsSource, source);
    }
  } catch (const RunError& error) {
    return Stopped(error, lock, TakeWarnings());
  }
  lock.Release();
  PreviewOutput output;
  try {
    // The bytes of each item as the writer makes them, out as they are made.
    AnsiItems ansiItems(prediction.settings);
    Text bytes;
    ForEachRemainingItem(
        prediction, nullptr,
        [&](const NewsItemRecord& record) {
          bytes.clear();
          ansiItems.Append(bytes, record);
          output.Add(bytes);
        },
        source);
  } catch (const RunError& error) {
    output.Finish();
    TakeWarnings();
    return Stopped(error, lock, warnings);
  }
  output.Finish();
  // The second reading's warnings are those of the first.
  TakeWarnings();
  WriteWarnings(warnings);
  return 0;
}

}  // namespace heraldn
