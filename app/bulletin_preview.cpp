#include "app/bulletin_preview.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/board_check.h"
#include "app/board_prediction.h"
#include "app/program_run.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin/page_font.h"
#include "bulletin/utf8_bulletin.h"
#include "bulletin/web_bulletin.h"
#include "bulletin/web_page.h"
#include "support/access/run_lock.h"
#include "support/files/file_table.h"
#include "support/os/fd.h"
#include "support/report/code_page.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

constexpr int kStopped = 1;
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";

// The bulletin as a caller's screen shows it: no clearing between the items, so
// that the pager keeps them all, and code page 437 as its own characters (the
// UTF-8 variant is so already).
std::string ForThisTerminal(const Text& bulletin, bool utf8) {
  std::string shown;
  shown.reserve(bulletin.size() + bulletin.size() / 4);
  for (std::size_t at = 0; at < bulletin.size(); ++at) {
    if (bulletin.compare(at, kClearScreen.size(), kClearScreen) == 0) {
      at += kClearScreen.size() - 1;
      if (bulletin.compare(at + 1, kCursorHome.size(), kCursorHome) == 0) {
        at += kCursorHome.size();
      }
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

// The ANSI bulletin's items (each ending at its itemEnds) as the variant or the page.
Text InForm(const Text& ansi, const std::vector<std::size_t>& itemEnds,
            const BoardPrediction& prediction, PreviewForm form) {
  const SettingsRecord& settings = prediction.settings;
  Text shown;
  std::optional<WebPage> page;
  std::optional<BbsTerminal> terminal;
  if (form == PreviewForm::kHtml) {
    page.emplace(Trim(settings.bbsName.View()), ReadPageFont());
    terminal.emplace(*page);
  }
  std::size_t from = 0;
  for (std::size_t end : itemEnds) {
    std::string_view item(ansi.data() + from, end - from);
    if (terminal) {
      FeedPageItem(*terminal, item, settings, true);
    } else {
      AppendUtf8Item(shown, item, settings, prediction.outputs.utf8Glyphs.IsSet());
    }
    from = end;
  }
  if (!terminal) return shown;
  terminal->Finish();
  return page->Finish();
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

int PreviewBulletin(int waitSeconds, PreviewForm form) {
  RunLock lock;
  Text bulletin;
  try {
    PrepareBoardAccess();
    if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
    // The check's reading of the board, so that whatever would stop the run stops the
    // preview; the bulletin is the items' bytes as the writer makes them.
    std::vector<std::size_t> itemEnds;
    BoardJudgement judgement = JudgeBoard([&](const NewsItemRecord&, const Text& bytes) {
      bulletin += bytes;
      itemEnds.push_back(bulletin.size());
    });
    if (!judgement.errors.empty()) throw judgement.errors.front();
    if (form != PreviewForm::kAnsi)
      bulletin = InForm(bulletin, itemEnds, judgement.prediction, form);
    if (!judgement.prediction.newsAfter) bulletin.clear();
  } catch (const RunError& error) {
    CloseAllFilesAfterError();
    lock.Release();
    WriteWarnings();
    RunError shown = error;
    AddLfHint(shown);
    WriteErrorLine(shown);
    return kStopped;
  }
  lock.Release();
  if (isatty(STDOUT_FILENO) == 1 && form != PreviewForm::kHtml) {
    ShowThroughPager(ForThisTerminal(bulletin, form == PreviewForm::kAnsi && ConsoleUsesUtf8()));
  } else {
    WriteAllTo(STDOUT_FILENO, bulletin);
  }
  WriteWarnings();
  return 0;
}

}  // namespace heraldn
