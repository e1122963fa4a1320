// One run of the news generator: the stages in their fixed order, the status screen,
// the removal of the work files, and the error report when a stage stops the run.
#pragma once

#include "config/settings_record.h"

namespace heraldn {

// The whole run in the current directory; gives the exit status, 0 or 255. The
// error report goes to the standard output, and waits for a key only when both
// standard input and output are the console.
int RunProgram();

// The status screen, the maintenance when it is on, then the news import.
void ImportNewsSource();
// "(.ANS)(.ASC)(.TXT)": each extension set, shown as stored, blanks included.
Text ExtensionList(const SettingsRecord& settings);
// Deletes news.dat and heraldn.dat when they exist.
void RemoveWorkFiles();

}  // namespace heraldn
