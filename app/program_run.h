// One run of the news generator: the stages in their fixed order, the status screen,
// the removal of the work files, and the error report when a stage stops the run.
#pragma once

#include <string>

#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/access/run_lock.h"
#include "support/report/run_error.h"

namespace heraldn {

class SharedByBulletins;

// The whole run in the current directory; gives the exit status, 0 or 255, or 75
// when another run held the directory for waitSeconds. The error report goes to
// the standard output, and waits for a key only when both standard input and
// output are the console; the error's line goes to standard error.
int RunProgram(int waitSeconds = kDefaultLockWaitSeconds);

// Before anything is opened: the run's own names, and a root run in another user's
// board acting as that user, or in root's own trusting only what root alone wrote.
void PrepareBoardAccess();
// The hint for a heraldn.cfg that reads as one single line, added to the error that
// stops the run after it (or the first the check finds).
void AddLfHint(RunError& error);
// Warns of board files that stand in the directory in two spellings.
void WarnAboutTwoSpellings();

// The exit status when the wait for another run timed out: EX_TEMPFAIL, try again.
inline constexpr int kLockTimedOut = 75;
// Takes the board's lock as a run does; when the wait runs out, writes the error
// line and gives false, having changed nothing.
bool AcquireBoard(RunLock& lock, int waitSeconds);

// The status screen, the maintenance when it is on, then the news import; with
// shared, the bulletins it may start making ahead.
void ImportNewsSource(SharedByBulletins* shared = nullptr);
// "(.ANS)(.ASC)(.TXT)": each extension set, shown as stored, blanks included, in the
// order of the table; the UTF-8 variant's "(.UTF8ANS)" when it is asked for.
Text ExtensionList(const SettingsRecord& settings,
                   const OutputSettingsRecord& outputs = OutputSettingsRecord::None());
// Deletes news.dat and heraldn.dat when they exist.
void RemoveWorkFiles();

}  // namespace heraldn
