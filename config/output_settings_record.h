// The settings of the outputs beside the three bulletins, the UTF-8 variant and the
// web page: record 2 of heraldn.dat, in a layout of its own. It is written only when
// heraldn.cfg gives one of their keys a value, so an old configuration leaves
// heraldn.dat the one record it always was.
#pragma once

#include <cstddef>

#include "config/settings_record.h"
#include "support/text/fixed_field.h"

namespace heraldn {

struct OutputSettingsRecord {
  FlagField written;             //   0  -1; a heraldn.dat of one record reads 0 here
  FixedField<16> utf8Extension;  //   2  UTF8EXT, in the case written; blank: no variant
  FlagField utf8Glyphs;          //  18  UTF8GLYPHS, -1 or 0
  FixedField<197> htmlFile;      //  20  HTMLFILE, in the case written; blank: no page

  // Every field blank and no flag set: what a configuration without the keys gives.
  static OutputSettingsRecord None();
  // Whether any of the settings asks for something, so that the record is written.
  bool AnySet() const;
};

// A record of the same length as record 1, so heraldn.dat stays a file of 217-byte
// records.
static_assert(sizeof(OutputSettingsRecord) == kSettingsRecordLength);
static_assert(offsetof(OutputSettingsRecord, utf8Extension) == 2);
static_assert(offsetof(OutputSettingsRecord, utf8Glyphs) == 18);
static_assert(offsetof(OutputSettingsRecord, htmlFile) == 20);

// Reads record 2 of heraldn.dat; a file without it gives None().
OutputSettingsRecord ReadOutputSettings();

// Both records of heraldn.dat, for a stage that needs both.
struct BoardSettings {
  SettingsRecord settings;
  OutputSettingsRecord outputs;
};
static_assert(sizeof(BoardSettings) == 2 * kSettingsRecordLength);
static_assert(offsetof(BoardSettings, outputs) == kSettingsRecordLength);

// What ReadSettings and then ReadOutputSettings give, with their stops, from one open
// and one read of heraldn.dat.
BoardSettings ReadSettingsAndOutputs();
// Writes the record as record 2 of heraldn.dat.
void WriteOutputSettings(const OutputSettingsRecord& outputs);

// The trimmed extension of the UTF-8 variant and the trimmed name of the web page;
// "" when not asked for.
Text Utf8Extension(const OutputSettingsRecord& outputs);
Text HtmlFileName(const OutputSettingsRecord& outputs);

}  // namespace heraldn
