// heraldn: turns the board's news.txt into its ANSI, ASCII and text bulletins.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/board_check.h"
#include "app/bulletin_preview.h"
#include "app/news_add.h"
#include "app/news_change.h"
#include "app/news_edit.h"
#include "app/news_list.h"
#include "app/options.h"
#include "app/program_run.h"
#include "maintenance/country_settings.h"
#include "support/os/fd.h"
#include "support/os/run_heap.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"

// Parses the options, enters the board's directory, sets up what the modes share and hands over to
// one of them, whose result becomes the exit status.
int main(int argc, char** argv) {
  heraldn::KeepTheHeap();
  heraldn::ParsedOptions parsed = heraldn::ParseOptions(argc, argv);
  // Parsing can settle the whole call by itself; its texts and status then go out before any
  // directory is entered.
  if (parsed.done) {
    heraldn::WriteAllTo(STDOUT_FILENO, parsed.output);
    heraldn::WriteAllTo(STDERR_FILENO, parsed.errors);
    return parsed.status;
  }
  const heraldn::ProgramOptions& options = parsed.options;
  // Directories are entered in turn, so a relative one counts from the one before: "a" then "b"
  // ends in a/b. The modes open names such as news.txt relative to the last.
  for (const std::string& directory : options.directories) {
    if (chdir(directory.c_str()) != 0) {
      heraldn::WriteAllTo(STDERR_FILENO, "heraldn: cannot enter " + heraldn::Quoted(directory) +
                                             ": " + std::strerror(errno) + "\n");
      return heraldn::kUsageError;
    }
  }
  heraldn::SetQuietDiagnostics(options.quiet);
  // Loaded before the switch, because the modes read dates through the current country settings.
  heraldn::LoadCountrySettings();
  switch (options.mode) {
    case heraldn::ProgramMode::kCheck:
      return heraldn::CheckBoard(options.waitSeconds, options.quiet, [](std::string_view text) {
        heraldn::WriteAllTo(STDOUT_FILENO, text);
      });
    case heraldn::ProgramMode::kPreview:
      heraldn::StartConsole();
      return heraldn::PreviewBulletin(options.waitSeconds, options.previewForm);
    case heraldn::ProgramMode::kAdd: return heraldn::AddNewsItem(options.item, options.waitSeconds);
    case heraldn::ProgramMode::kList: return heraldn::ListNews(options.json, options.waitSeconds);
    // Expiring and removing share one function and differ only in whether the item goes to the
    // archive or is deleted.
    case heraldn::ProgramMode::kExpire:
      return heraldn::RemoveNewsItem(options.itemNumber, heraldn::ItemRemoval::kToArchive,
                                     options.waitSeconds);
    case heraldn::ProgramMode::kRemove:
      return heraldn::RemoveNewsItem(options.itemNumber, heraldn::ItemRemoval::kDelete,
                                     options.waitSeconds);
    case heraldn::ProgramMode::kEdit: return heraldn::EditNews(options.waitSeconds);
    // The plain run is the one mode that leaves the switch; the others return from inside it, and
    // of those only the preview starts the console here.
    case heraldn::ProgramMode::kRun: break;
  }
  heraldn::StartConsole();
  return heraldn::RunProgram(options.waitSeconds);
}
