#include "config/configuration.h"

#include "config/board_files.h"
#include "support/file_table.h"
#include "support/number.h"
#include "support/text_input.h"
#include "support/whole_file.h"

namespace heraldn {

namespace {

constexpr std::int16_t kYes = -1;
constexpr std::int16_t kNo = 0;

// The value of a key found in line: from the second character after the key to the
// end of the line, trimmed. False when the key is not in the line.
bool FindValue(std::string_view line, std::string_view key, Text& value) {
  int position = FindText(line, key);
  if (position == 0) return false;
  value = Trim(MidPart(line, position + static_cast<int>(key.size()) + 1, kMaxTextLength));
  return true;
}

std::int16_t Flag(const Text& value) { return value == "YES" ? kYes : kNo; }

std::int16_t Number(const Text& value) { return RoundToInt16(TextNumber(value)); }

}  // namespace

void ScanConfigurationLine(ConfigurationValues& values, std::string_view line) {
  if (!line.empty() && line[0] == ';') return;
  FindValue(line, "SYSOP", values.sysop);
  FindValue(line, "BBSNAME", values.bbsName);
  Text upper = Trim(UpperCase(line));
  // The other keys in the order of the key table, searched in the upper-cased line.
  struct Key {
    const char* text;
    Text ConfigurationValues::*value;
  };
  static constexpr Key kKeys[] = {
      {"PATHTOFILE", &ConfigurationValues::pathToFile},
      {"ANSEXT", &ConfigurationValues::ansExt},
      {"ASCIIEXT", &ConfigurationValues::asciiExt},
      {"TEXTEXT", &ConfigurationValues::textExt},
      {"USECLEAR", &ConfigurationValues::useClear},
      {"PAUSECODE", &ConfigurationValues::pauseCode},
      {"BGROUND", &ConfigurationValues::background},
      {"BOXTYPE", &ConfigurationValues::boxType},
      {"CUSTBOX1", &ConfigurationValues::custBox1},
      {"CUSTBOX2", &ConfigurationValues::custBox2},
      {"CUSTBOX3", &ConfigurationValues::custBox3},
      {"BOXCOLOR", &ConfigurationValues::boxColor},
      {"HEADERCOLOR", &ConfigurationValues::headerColor},
      {"MAINTEXTCOLOR", &ConfigurationValues::mainTextColor},
      {"RUNATMIDNIGHT", &ConfigurationValues::runAtMidnight},
      {"SEPARATOR", &ConfigurationValues::separator},
  };
  for (const Key& key : kKeys) FindValue(upper, key.text, values.*key.value);
}

SettingsRecord ConvertConfiguration(const ConfigurationValues& values) {
  SettingsRecord settings;
  settings.sysopName.Store(values.sysop);
  settings.bbsName.Store(values.bbsName);
  settings.outputPath.Store(values.pathToFile);
  settings.ansiExtension.Store(values.ansExt);
  settings.asciiExtension.Store(values.asciiExt);
  settings.textExtension.Store(values.textExt);
  settings.clearScreen.Set(Flag(values.useClear));
  settings.pauseCode.Store(values.pauseCode);
  settings.background.Set(Number(values.background));
  settings.boxType.Set(Number(values.boxType));
  settings.customBoxRow1.Store(values.custBox1);
  settings.customBoxRow2.Store(RemoveBlanks(values.custBox2));
  settings.customBoxRow3.Store(values.custBox3);
  settings.boxColor.Set(ColorNumberToCode(values.boxColor));
  settings.headerColor.Set(ColorNumberToCode(values.headerColor));
  settings.mainTextColor.Set(ColorNumberToCode(values.mainTextColor));
  settings.midnightMaintenance.Set(Flag(values.runAtMidnight));
  settings.separator.Store(values.separator);
  return settings;
}

void LoadConfiguration() {
  if (FileExists(kSettingsFile)) DeleteFile(kSettingsFile);
  ConfigurationValues values;
  int number = AvailableFileNumber();
  OpenTextInput(kConfigurationFile, number);
  while (!AtEndOfText(number)) ScanConfigurationLine(values, ReadTextLine(number));
  CloseFile(number);
  WriteSettings(ConvertConfiguration(values));
}

std::int16_t ColorNumberToCode(std::string_view colourNumber) {
  static constexpr struct {
    const char* number;
    std::int16_t code;
  } kColours[] = {
      {"0", 30},   {"1", 34},   {"2", 32},   {"3", 36},   {"4", 31},   {"5", 35},
      {"6", 33},   {"7", 37},   {"8", 130},  {"9", 134},  {"10", 132}, {"11", 136},
      {"12", 131}, {"13", 135}, {"14", 133}, {"15", 137},
  };
  for (const auto& colour : kColours) {
    if (colourNumber == colour.number) return colour.code;
  }
  return 0;
}

}  // namespace heraldn
