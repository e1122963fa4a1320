/*
 * Drives a whole run: it prepares access to the board, takes the lock, carries the news from
 * import to bulletins, and turns a failure into a report and an exit status. RunProgram is the
 * outer frame and RunStages the work inside it, so the stages run while the lock is held. The
 * import and the bulletin stages share one SharedByBulletins object. Errors travel as RunError
 * exceptions up to RunProgram, which hands them to ReportError.
 */
#include "app/program_run.h"

#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bulletin/bulletin_formats.h"
#include "bulletin/bulletin_writer.h"
#include "config/board_files.h"
#include "config/configuration.h"
#include "maintenance/expiry.h"
#include "news/news_source.h"
#include "support/access/board_owner.h"
#include "support/access/file_names.h"
#include "support/access/open_policy.h"
#include "support/access/root_trust.h"
#include "support/access/run_lock.h"
#include "support/files/file_table.h"
#include "support/files/whole_file.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

// Needs the lock and the names prepared by RunProgram. Recovery goes first, so that a maintenance
// cut short is dealt with before this run reads the configuration or the news. Files are closed
// after the import and after each bulletin stage, so none stays open into the next.
void RunStages() {
  RecoverInterruptedExpiry();
  LoadConfiguration();
  // Made before the import, which may start the later bulletins ahead.
  SharedByBulletins shared;
  ImportNewsSource(&shared);
  CloseAllFiles();
  for (std::span<const BulletinFormat> stage : BulletinStages()) {
    WriteBulletinStage(stage, &shared);
    CloseAllFiles();
  }
  // Reached only when the stages succeed; an exception from one of them skips this call.
  RemoveWorkFiles();
}

// A run left waiting for a key must not hold up the next one, so the lock goes first.
// On a terminal the error's line comes after the report, before the key is awaited.
void ReportError(RunError& error, RunLock& lock) {
  // The report is made before AddLfHint changes the message, so the hint appears in the final
  // error line and not in the report.
  WriteRawOutput(ErrorReport(error));
  CloseAllFilesAfterError();
  lock.Release();
  AddLfHint(error);
  WriteWarnings();
  WriteErrorLine(error);
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    WriteRawOutput("\r\nPress any key to return to system");
    WaitForKeyPress();
    WriteRawOutput("\r\n");
  }
}

}  // namespace

void AddLfHint(RunError& error) {
  if (!ConfigurationLinesEndInLfOnly()) return;
  std::string& message = error.context().message;
  // An error without a message gets its number's text first; otherwise the hint would stand alone
  // and the cause would be lost.
  if (message.empty()) message = ErrorMessage(error.number());
  message +=
      " (heraldn.cfg's lines end in LF alone, so it reads as one single line; unix2dos "
      "converts it)";
}

void PrepareBoardAccess() {
  SetOwnFileNames({kSettingsFile, kItemFile, kExpiryIntentFile, kRewrittenNewsFile});
  ActAsBoardOwner();
  if (!TrustsOnlyRoot()) return;
  // Root's run reads its orders from heraldn.cfg, and appends to News.old in place.
  RequireRootAlone(ResolveName(kConfigurationFile));
  RequireSingleName(ResolveName(kArchive));
}

namespace {

std::string LockTimeoutMessage(int waitSeconds) {
  return "another run in " + BoardDirectoryText() + " still holds the board after " +
         std::to_string(waitSeconds) + " seconds; nothing was changed (-w waits longer)";
}

}  // namespace

bool AcquireBoard(RunLock& lock, int waitSeconds) {
  if (lock.Acquire(waitSeconds)) return true;
  // The error is written but not thrown, so a timeout makes no report and waits for no key;
  // RunProgram just returns kLockTimedOut.
  WriteErrorLine(RunError(kPermissionDenied, {"", 0, 0, LockTimeoutMessage(waitSeconds)},
                          SourcePlace::Here()));
  return false;
}

// Two spellings of one board file in the directory: only one of them is ever read.
void WarnAboutTwoSpellings() {
  for (const char* boardFile : {kConfigurationFile, kNewsSource, kArchive}) {
    std::vector<std::string> spellings = CaseVariants(boardFile);
    if (spellings.size() < 2) continue;
    std::string read = DisplayName(ResolveName(boardFile));
    std::string all;
    for (const std::string& spelling : spellings)
      all += (all.empty() ? "" : ", ") + Quoted(spelling);
    Warn("spellings", read, 0,
         "the directory holds " + all + ", one file in different letter cases; " + Quoted(read) +
             " is the one read",
         "board files in two spellings");
  }
}

int RunProgram(int waitSeconds) {
  int status = 0;
  // Declared outside both try blocks, so that the outer handler can still reach it and ReportError
  // can release it.
  RunLock lock;
  try {
    // The inner block turns other exceptions into a RunError, which leaves the outer handler as
    // the one place that reports.
    try {
      PrepareBoardAccess();
      if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
      WarnAboutTwoSpellings();
      RunStages();
    } catch (const std::bad_alloc&) {
      ErrorStop(kOutOfStringSpace, {"", 0, 0, "out of memory"});
    } catch (const std::length_error&) {
      ErrorStop(kOutOfStringSpace, {"", 0, 0, "out of memory for a text"});
    } catch (const RunError&) {
      // Passed on unchanged: the wider handlers below would replace its number with kUnnamedError.
      throw;
    } catch (const std::exception& failure) {
      // A failure no error number names still ends in the report, never in abort.
      ErrorStop(kUnnamedError, {"", 0, 0, std::string("unexpected failure: ") + failure.what()});
    } catch (...) {
      ErrorStop(kUnnamedError, {"", 0, 0, "unexpected failure"});
    }
  } catch (RunError& error) {
    ReportError(error, lock);
    status = 255;
  }
  CloseAllFilesAfterError();
  StopConsole();
  // After an error ReportError has already written the warnings, before its error line.
  if (status == 0) WriteWarnings();
  return status;
}

void ImportNewsSource(SharedByBulletins* shared) {
  const BoardSettings board = ReadSettingsAndOutputs();
  const SettingsRecord& settings = board.settings;
  const Text separator = SeparatorText(settings);
  ClearScreen();
  SetForeground(kLightCyan);
  MoveCursor(1, 25);
  WriteLine("Heraldane - News Generator");
  SetForeground(kBrightWhite);
  MoveCursor(3, 1);
  Text extensions = ExtensionList(settings, board.outputs);
  WriteLine("Running on " + Trim(settings.bbsName.GetText()) + " thanks to " +
            Trim(settings.sysopName.GetText()));
  WriteLine("");
  if (settings.midnightMaintenance.IsSet()) {
    WriteLine("Midnight file maintenance is ON");
    WriteText("Running file maint  ");
    // Runs before ReadNewsSource, so that expired items are gone when the news is read; both get
    // the same separator and so divide the items alike.
    ExpireOldNews(separator);
  } else {
    WriteLine("Midnight file maintenance is OFF");
  }
  WriteLine("");
  WriteLine("Creating " + Trim(settings.outputPath.GetText()) + extensions);
  WriteLine("");
  WriteLine("Reading in News.txt");
  WriteLine("");
  ReadNewsSource(separator, shared != nullptr ? &shared->ahead().WatchImport(board) : nullptr);
}

Text ExtensionList(const SettingsRecord& settings, const OutputSettingsRecord& outputs) {
  Text list;
  for (const BulletinFormat& bulletin : kBulletinFormats) {
    if (bulletin.extension != nullptr) {
      const FixedField<3>& extension = settings.*bulletin.extension;
      if (!Trim(extension.GetText()).empty()) list += "(." + extension.GetText() + ")";
    } else if (!bulletin.wholeName) {
      // A row that names itself PATHTOFILE "." its key's value, when asked for.
      const Text name = bulletin.NameIn(settings, outputs);
      const std::size_t path = Trim(settings.outputPath.GetText()).size();
      // With PATHTOFILE=BULLETIN the trimmed path has 8 characters, so BULLETIN.UTF8ANS is cut
      // from position 9, past the dot, and shows as (.UTF8ANS).
      if (!name.empty()) list += "(." + name.substr(path + 1) + ")";
    }
  }
  return list;
}

void RemoveWorkFiles() {
  if (FileExists(kItemFile)) DeleteFile(kItemFile);
  if (FileExists(kSettingsFile)) DeleteFile(kSettingsFile);
}

}  // namespace heraldn
