/*
 * Keeps the further outputs' settings in heraldn.dat's second record, behind the main settings.
 * Both readers pass what they got through one check of the written flag, which tells a stored
 * record from the zeros of a one-record file. The writer sets that flag itself, so callers need
 * not.
 */
#include "config/output_settings_record.h"

#include "config/board_files.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"

namespace heraldn {

namespace {

// Also serves as the record count when both are read together, being the last one.
constexpr std::int32_t kOutputSettingsRecord = 2;

// Past the end of the file the record reads as zeros, which are no blanks.
OutputSettingsRecord AsRead(const OutputSettingsRecord& outputs) {
  // Without this, zero bytes would survive trimming and pass for a given extension or page name.
  return outputs.written.IsSet() ? outputs : OutputSettingsRecord::None();
}

}  // namespace

OutputSettingsRecord OutputSettingsRecord::None() {
  OutputSettingsRecord outputs;
  outputs.written.Set(FlagField::kNo);
  outputs.utf8Extension.Store("");
  outputs.utf8Glyphs.Set(FlagField::kNo);
  outputs.htmlFile.Store("");
  return outputs;
}

// Ignores the written flag; a value of blanks alone counts as unset.
bool OutputSettingsRecord::AnySet() const {
  return !TrimView(utf8Extension.View()).empty() || utf8Glyphs.IsSet() ||
         !TrimView(htmlFile.View()).empty();
}

OutputSettingsRecord ReadOutputSettings() {
  OutputSettingsRecord outputs;
  int number = AvailableFileNumber();
  OpenRecordFile(kSettingsFile, number, kSettingsRecordLength);
  ReadRecord(number, kOutputSettingsRecord, &outputs);
  CloseFile(number);
  return AsRead(outputs);
}

BoardSettings ReadSettingsAndOutputs() {
  BoardSettings board;
  // Fills both members in one go, so they must stay adjacent and in file order. Only record 1 is
  // checked for zeros there, so a missing record 2 stops nothing.
  ReadSettingsRecords(kOutputSettingsRecord, &board);
  board.outputs = AsRead(board.outputs);
  return board;
}

void WriteOutputSettings(const OutputSettingsRecord& outputs) {
  OutputSettingsRecord record = outputs;
  record.written.Set(FlagField::kYes);
  int number = AvailableFileNumber();
  OpenRecordFile(kSettingsFile, number, kSettingsRecordLength);
  WriteRecord(number, kOutputSettingsRecord, &record);
  CloseFile(number);
}

Text Utf8Extension(const OutputSettingsRecord& outputs) {
  return Trim(outputs.utf8Extension.View());
}

Text HtmlFileName(const OutputSettingsRecord& outputs) { return Trim(outputs.htmlFile.View()); }

}  // namespace heraldn
