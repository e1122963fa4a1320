#include "app/bulletin_preview.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/board_check.h"
#include "app/board_prediction.h"
#include "app/program_run.h"
#include "app/terminal_bulletin.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin/page_font.h"
#include "bulletin/utf8_bulletin.h"
#include "bulletin/web_bulletin.h"
#include "bulletin/web_page.h"
#include "config/board_files.h"
#include "support/access/run_lock.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/os/fd.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

constexpr int kStopped = 1;
// The bulletin goes out in pieces of about this size, so that a preview of any board
// holds no more of it than that.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Where the bulletin's bytes go: straight to the standard output, or as a caller's
// screen shows them through the sysop's pager ($PAGER, else less -R), straight out
// when none starts.
class PreviewOutput {
 public:
  PreviewOutput(bool throughPager, bool utf8) : throughPager_(throughPager), view_(utf8) {
    if (!throughPager_) return;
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
    if (throughPager_) {
      view_.Add(bytes, piece_);
    } else {
      piece_ += bytes;
    }
    if (piece_.size() >= kPieceBytes) Send();
  }
  // The end of the bulletin: what is left goes out, and the pager is waited for.
  void Finish() {
    if (throughPager_) view_.Finish(piece_);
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

  bool throughPager_;
  TerminalBulletin view_;
  FILE* pager_ = nullptr;
  std::string piece_;
};

// Each ANSI item's bytes in the form asked for, to output: as they are, as the UTF-8
// variant, or fed to the web page, which goes out whole at the end.
class PreviewForms {
 public:
  // The page's font is read here, so that its warning follows the check's.
  PreviewForms(const BoardPrediction& prediction, PreviewForm form)
      : prediction_(prediction), form_(form) {
    if (form != PreviewForm::kHtml) return;
    page_.emplace(Trim(prediction.settings.bbsName.View()), ReadPageFont());
    terminal_.emplace(*page_);
  }
  PreviewForms(const PreviewForms&) = delete;
  PreviewForms& operator=(const PreviewForms&) = delete;

  void Add(std::string_view item, PreviewOutput& output) {
    if (terminal_) {
      FeedPageItem(*terminal_, item, prediction_.settings, true);
    } else if (form_ == PreviewForm::kUtf8) {
      shown_.clear();
      AppendUtf8Item(shown_, item, prediction_.settings, prediction_.outputs.utf8Glyphs.IsSet());
      output.Add(shown_);
    } else {
      output.Add(item);
    }
  }
  // The page of a board whose items a run writes.
  void Finish(PreviewOutput& output) {
    if (!terminal_ || !prediction_.newsAfter) return;
    terminal_->Finish();
    output.Add(page_->Finish());
  }

 private:
  const BoardPrediction& prediction_;
  PreviewForm form_;
  std::optional<WebPage> page_;
  std::optional<BbsTerminal> terminal_;
  Text shown_;
};

int Stopped(const RunError& error, RunLock& lock, const std::vector<Finding>& warnings) {
  CloseAllFilesAfterError();
  lock.Release();
  WriteWarnings(warnings);
  RunError shown = error;
  AddLfHint(shown);
  WriteErrorLine(shown);
  return kStopped;
}

}  // namespace

int PreviewBulletin(int waitSeconds, PreviewForm form) {
  RunLock lock;
  BoardPrediction prediction;
  std::vector<Finding> warnings;
  std::optional<PreviewForms> forms;
  int source = 0;
  try {
    PrepareBoardAccess();
    if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
    // The check's reading of the board first, so that whatever would stop the run
    // stops the preview before it shows a byte.
    BoardJudgement judgement = JudgeBoard(nullptr);
    if (!judgement.errors.empty()) throw judgement.errors.front();
    prediction = judgement.prediction;
    forms.emplace(prediction, form);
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
  const bool throughPager = isatty(STDOUT_FILENO) == 1 && form != PreviewForm::kHtml;
  PreviewOutput output(throughPager, form == PreviewForm::kAnsi && ConsoleUsesUtf8());
  try {
    // The bytes of each item as the writer makes them, out as they are made.
    AnsiItems ansiItems(prediction.settings);
    Text bytes;
    ForEachRemainingItem(
        prediction, nullptr,
        [&](const NewsItemRecord& record) {
          bytes.clear();
          ansiItems.Append(bytes, record);
          forms->Add(bytes, output);
        },
        source);
    forms->Finish(output);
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
