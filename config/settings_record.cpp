#include "config/settings_record.h"

#include "config/board_files.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"

namespace heraldn {

SettingsRecord ReadSettings() {
  SettingsRecord settings;
  int number = AvailableFileNumber();
  OpenRecordFile(kSettingsFile, number, kSettingsRecordLength);
  ReadRecord(number, 1, &settings);
  CloseFile(number);
  return settings;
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

Text SeparatorText(const SettingsRecord& settings) { return Trim(settings.separator.GetText()); }

}  // namespace heraldn
