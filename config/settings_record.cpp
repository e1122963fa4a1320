/*
 * Moves the main settings between memory and record 1 of heraldn.dat. Each function takes a free
 * file number, opens, transfers and closes before returning, so no file stays open between calls.
 * Reading goes through one shared routine, which stops the run when the first record comes back as
 * zeros.
 */
#include "config/settings_record.h"

#include <algorithm>
#include <string>

#include "config/board_files.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/whole_file.h"
#include "support/report/run_error.h"

namespace heraldn {

SettingsRecord ReadSettings() {
  SettingsRecord settings;
  ReadSettingsRecords(1, &settings);
  return settings;
}

void ReadSettingsRecords(int count, void* records) {
  // Asked before the open, so the error below can tell a removed file from an emptied one.
  const bool there = FileExists(kSettingsFile);
  int number = AvailableFileNumber();
  OpenRecordFile(kSettingsFile, number, kSettingsRecordLength);
  ReadRecords(number, 1, count, records);
  CloseFile(number);
  // The record the run writes has its texts filled with blanks, so zeros mean that
  // the file lost it after it was written: no setting of heraldn.cfg is at fault.
  const auto* bytes = static_cast<const unsigned char*>(records);
  // Looks at the first 217 bytes whatever the count, so count must be at least 1. One nonzero byte
  // passes, and a blank is 32.
  if (std::all_of(bytes, bytes + kSettingsRecordLength, [](unsigned char b) { return b == 0; })) {
    ErrorStop(there ? kInputPastEndOfFile : kFileNotFound,
              {kSettingsFile, 0, 0,
               std::string("heraldn.dat changed during the run: another program ") +
                   (there ? "replaced or emptied" : "removed") +
                   " it, so the settings read from heraldn.cfg are lost; run heraldn again"});
  }
}

void WriteSettings(const SettingsRecord& settings) {
  int number = AvailableFileNumber();
  OpenRecordFile(kSettingsFile, number, kSettingsRecordLength);
  WriteRecord(number, 1, &settings);
  CloseFile(number);
}

void WriteNewSettings(const SettingsRecord& settings) {
  int number = AvailableFileNumber();
  CreateRecordFile(kSettingsFile, number, kSettingsRecordLength);
  WriteRecord(number, 1, &settings);
  CloseFile(number);
}

// A separator "==" is stored as "==" and three blanks, and comes back as "==".
Text SeparatorText(const SettingsRecord& settings) { return Trim(settings.separator.GetText()); }

}  // namespace heraldn
