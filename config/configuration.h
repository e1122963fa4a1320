// Reads heraldn.cfg into the settings record: every line (but a comment with ";" in
// column 1) is searched for every key, the last line with a key gives its value.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/report/run_error.h"

namespace heraldn {

// Deletes an old heraldn.dat, reads heraldn.cfg (missing: error 53), writes the
// settings as record 1 of heraldn.dat, and those of the further outputs as record 2
// when any of them is set. Prints nothing.
void LoadConfiguration();
// Reads heraldn.cfg into the settings as LoadConfiguration does, with its warnings,
// and changes nothing; outputs, when given, receives the further outputs' settings.
// With a collector, numbers out of range are gathered there (and taken as 0) rather
// than stopping the run.
SettingsRecord ReadConfiguration(ErrorCollector* collector = nullptr,
                                 OutputSettingsRecord* outputs = nullptr);

// The raw value of every key, in the order of the key table, then those of the
// further outputs; empty until a line holding the key is scanned.
struct ConfigurationValues {
  Text sysop, bbsName, pathToFile, ansExt, asciiExt, textExt, useClear, pauseCode, background,
      boxType, custBox1, custBox2, custBox3, boxColor, headerColor, mainTextColor, runAtMidnight,
      separator;
  Text utf8Ext, utf8Glyphs, htmlFile;
};

// Takes every key found in one line of heraldn.cfg into the values.
void ScanConfigurationLine(ConfigurationValues& values, std::string_view line);
// The record the values give, each converted as its key says.
SettingsRecord ConvertConfiguration(const ConfigurationValues& values,
                                    ErrorCollector* collector = nullptr);
// The further outputs' record the values give; values keep the case written.
OutputSettingsRecord ConvertOutputSettings(const ConfigurationValues& values);

// The line of heraldn.cfg that the last LoadConfiguration took the key's value from,
// 0 when none; kept for diagnostics only.
int ConfigurationLine(std::string_view key);
// Whether the last heraldn.cfg read held LFs inside its lines (LF-only line ends).
bool ConfigurationLinesEndInLfOnly();

// "0".."15" to the colour codes 30..37 and 130..137; 0 for any other text. The
// comparison is exact: "07" and " 7" name no colour.
std::int16_t ColorNumberToCode(std::string_view colourNumber);

}  // namespace heraldn
