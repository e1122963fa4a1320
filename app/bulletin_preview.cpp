#include "app/bulletin_preview.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/board_check.h"
#include "app/board_prediction.h"
#include "app/program_run.h"
#include "bulletin/bulletin_writer.h"
#include "support/code_page.h"
#include "support/console.h"
#include "support/diagnostics.h"
#include "support/fd.h"
#include "support/file_table.h"
#include "support/run_lock.h"

namespace heraldn {

namespace {

constexpr int kStopped = 1;
constexpr std::string_view kClearScreen = "\x1b[2J";

// The bulletin as a caller's screen shows it: no clearing between the items, so
// that the pager keeps them all, and code page 437 as its own characters.
std::string ForThisTerminal(const Text& bulletin, bool utf8) {
  std::string shown;
  shown.reserve(bulletin.size() + bulletin.size() / 4);
  for (std::size_t at = 0; at < bulletin.size(); ++at) {
    if (bulletin.compare(at, kClearScreen.size(), kClearScreen) == 0) {
      at += kClearScreen.size() - 1;
      continue;
    }
    auto byte = static_cast<unsigned char>(bulletin[at]);
    if (utf8 && byte >= 128) {
      shown += Cp437ToUtf8(byte);
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

// Through the sysop's pager ($PAGER, else less -R); straight out when none starts.
void ShowThroughPager(const std::string& text) {
  const char* pager = std::getenv("PAGER");
  std::string command = pager != nullptr && *pager != '\0' ? pager : "less -R";
  std::signal(SIGPIPE, SIG_IGN);
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) {
    WriteAllTo(STDOUT_FILENO, text);
    return;
  }
  fwrite(text.data(), 1, text.size(), pipe);
  pclose(pipe);
}

}  // namespace

int PreviewBulletin(int waitSeconds) {
  RunLock lock;
  Text bulletin;
  try {
    PrepareBoardAccess();
    if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
    // The check's reading of the board, so that whatever would stop the run stops the
    // preview; the bulletin is the items' bytes as the writer makes them.
    BoardJudgement judgement =
        JudgeBoard([&](const NewsItemRecord&, const Text& bytes) { bulletin += bytes; });
    if (!judgement.errors.empty()) throw judgement.errors.front();
    if (!judgement.prediction.newsAfter) bulletin.clear();
  } catch (const RunError& error) {
    CloseAllFilesAfterError();
    lock.Release();
    WriteWarnings();
    WriteErrorLine(error);
    return kStopped;
  }
  lock.Release();
  if (isatty(STDOUT_FILENO) == 1) {
    ShowThroughPager(ForThisTerminal(bulletin, ConsoleUsesUtf8()));
  } else {
    WriteAllTo(STDOUT_FILENO, bulletin);
  }
  WriteWarnings();
  return 0;
}

}  // namespace heraldn
