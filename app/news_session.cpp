/*
 * Wraps each news command in one frame: take the lock, settle if asked, read the settings, run the
 * command, then close files and drop warnings. Errors thrown anywhere inside become a line on
 * standard error and status 1, so commands may throw freely. The rest are the helpers these
 * commands share for replacing news.txt, foretelling the run and writing to the terminal.
 */
#include "app/news_session.h"

#include <unistd.h>

#include <exception>
#include <string>

#include "app/board_check.h"
#include "app/board_prediction.h"
#include "app/program_run.h"
#include "config/board_files.h"
#include "config/configuration.h"
#include "maintenance/expiry.h"
#include "support/access/file_names.h"
#include "support/access/run_lock.h"
#include "support/files/file_table.h"
#include "support/files/replacement_file.h"
#include "support/os/fd.h"
#include "support/report/code_page.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

int RunNewsCommand(int waitSeconds, bool settle,
                   const std::function<int(const NewsBoard&)>& command) {
  // Declared outside the try block, so it outlives the command and the closing of files on every
  // path.
  RunLock lock;
  int status = 1;
  try {
    PrepareBoardAccess();
    if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
    // Comes before the command looks at news.txt, which an interrupted maintenance may have left
    // half done.
    if (settle) RecoverInterruptedExpiry();
    NewsBoard board;
    board.settings = ReadConfiguration();
    board.separator = SeparatorText(board.settings);
    board.maintenance = board.settings.midnightMaintenance.IsSet();
    status = command(board);
  } catch (const RunError& error) {
    CloseAllFilesAfterError();
    WriteErrorLine(error);
    status = 1;
  } catch (const std::exception& failure) {
    // Out of memory or the like: said, never an abort.
    CloseAllFilesAfterError();
    Complain(std::string("unexpected failure: ") + failure.what());
    status = 1;
  }
  // Runs after success too, so no file the command left open stays open past it.
  CloseAllFilesAfterError();
  // What reading the board warned of belongs to tonight's run, not to the command.
  TakeWarnings();
  return status;
}

void ReplaceNewsSource(std::string_view bytes) {
  ReplacementFile news(ResolveName(kNewsSource), kRewrittenNewsFile);
  news.Write(bytes);
  // news.txt is replaced only here; an error thrown by Write leaves the old file in place.
  news.Commit(ReplacementFile::Durability::kSyncFileAndDirectory);
}

std::string TonightLine() {
  // The check's own judgement, each item the bulletins would show counted.
  int items = 0;
  BoardJudgement judgement = JudgeBoard([&items](const NewsItemRecord&, const Text&) { ++items; });
  const BoardPrediction& prediction = judgement.prediction;
  std::string line = "Tonight's run: ";
  // Errors are tested first, since the item count means nothing for a run that stops.
  if (!judgement.errors.empty()) {
    return line + "it stops: " + FindingText(ErrorFinding(judgement.errors.front())) + "\n";
  }
  if (!prediction.newsExists) return line + "news.txt is missing, so it writes no bulletin.\n";
  if (!prediction.newsAfter) {
    return line + "every item moves to News.old, so it writes no bulletin.\n";
  }
  return line + "the bulletins will show " + std::to_string(items) +
         (items == 1 ? " item.\n" : " items.\n");
}

std::string QuotedForSysop(std::string_view text) {
  if (!LocaleUsesUtf8()) return Quoted(text);
  std::string quoted = "\"";
  // Each code page 437 byte is one character, so the text can be converted byte by byte; bytes
  // under 128 go through the diagnostics' escaping instead.
  for (char byte : text) {
    auto code = static_cast<unsigned char>(byte);
    quoted +=
        code >= 128 ? std::string(Cp437ToUtf8(code)) : EscapeBytes(std::string_view(&byte, 1));
  }
  return quoted + "\"";
}

void Complain(std::string_view message) {
  WriteAllTo(STDERR_FILENO, "heraldn: " + std::string(message) + "\n");
}

void Say(std::string_view text) { WriteAllTo(STDOUT_FILENO, text); }

}  // namespace heraldn
