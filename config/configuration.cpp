#include "config/configuration.h"

#include <array>
#include <string>

#include "config/board_files.h"
#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"
#include "support/text/number.h"

namespace heraldn {

namespace {

// Where a key and its value are looked for: SYSOP and BBSNAME in the line as read,
// the other 16 of the key table in the line upper-cased and trimmed. The keys of the
// further outputs are found as those 16 are, but their values, names on this system,
// come from the trimmed line in the case written.
enum class Search { kAsRead, kUpperCased, kCaseKept };

struct Key {
  const char* text;
  Text ConfigurationValues::*value;
  Search search;
  int width;  // of the field the value is stored in; 0 for numbers, flags and colours
};
// The 18 keys in the order of the key table, then those of the further outputs; no
// name of these holds one of the 18, which would set that key too.
constexpr int kKeyCount = 21;
constexpr Key kKeys[kKeyCount] = {
    {"SYSOP", &ConfigurationValues::sysop, Search::kAsRead, 45},
    {"BBSNAME", &ConfigurationValues::bbsName, Search::kAsRead, 45},
    {"PATHTOFILE", &ConfigurationValues::pathToFile, Search::kUpperCased, 80},
    {"ANSEXT", &ConfigurationValues::ansExt, Search::kUpperCased, 3},
    {"ASCIIEXT", &ConfigurationValues::asciiExt, Search::kUpperCased, 3},
    {"TEXTEXT", &ConfigurationValues::textExt, Search::kUpperCased, 3},
    {"USECLEAR", &ConfigurationValues::useClear, Search::kUpperCased, 0},
    {"PAUSECODE", &ConfigurationValues::pauseCode, Search::kUpperCased, 10},
    {"BGROUND", &ConfigurationValues::background, Search::kUpperCased, 0},
    {"BOXTYPE", &ConfigurationValues::boxType, Search::kUpperCased, 0},
    {"CUSTBOX1", &ConfigurationValues::custBox1, Search::kUpperCased, 3},
    {"CUSTBOX2", &ConfigurationValues::custBox2, Search::kUpperCased, 3},
    {"CUSTBOX3", &ConfigurationValues::custBox3, Search::kUpperCased, 3},
    {"BOXCOLOR", &ConfigurationValues::boxColor, Search::kUpperCased, 0},
    {"HEADERCOLOR", &ConfigurationValues::headerColor, Search::kUpperCased, 0},
    {"MAINTEXTCOLOR", &ConfigurationValues::mainTextColor, Search::kUpperCased, 0},
    {"RUNATMIDNIGHT", &ConfigurationValues::runAtMidnight, Search::kUpperCased, 0},
    {"SEPARATOR", &ConfigurationValues::separator, Search::kUpperCased, 5},
    {"UTF8EXT", &ConfigurationValues::utf8Ext, Search::kCaseKept, 16},
    {"UTF8GLYPHS", &ConfigurationValues::utf8Glyphs, Search::kUpperCased, 0},
    {"HTMLFILE", &ConfigurationValues::htmlFile, Search::kCaseKept, 197},
};

// The lines of heraldn.cfg the last load took each key's value from (0: none),
// and whether its lines end in LF alone; for diagnostics only.
std::array<int, kKeyCount> loadedLines{};
bool loadedLfOnly = false;

int KeyIndex(std::string_view key) {
  for (int i = 0; i < kKeyCount; ++i) {
    if (key == kKeys[i].text) return i;
  }
  return -1;
}

// The value of a key found in searched: from the second character after the key to
// the end of the line, trimmed, taken from the same positions of source. False when
// the key is not in the line.
bool FindValue(std::string_view searched, std::string_view key, Text& value,
               std::string_view source) {
  int position = FindText(searched, key);
  if (position == 0) return false;
  value = Trim(MidPart(source, position + static_cast<int>(key.size()) + 1, kMaxTextLength));
  return true;
}

std::int16_t Flag(const Text& value) { return value == "YES" ? FlagField::kYes : FlagField::kNo; }

// A number of 16 bits; one outside them stops the run with the key's line (a check
// gathers the error and takes 0).
std::int16_t Number(const Text& value, const char* key, int index, ErrorCollector* collector) {
  try {
    return RoundToInt16(TextNumber(value));
  } catch (RunError& error) {
    error.context() = {kConfigurationFile, loadedLines[static_cast<std::size_t>(index)], 0,
                       std::string(key) + " " + Quoted(value) +
                           " lies outside the 16-bit numbers -32768 to 32767"};
    StopOrCollect(collector, error);
    return 0;
  }
}

// Where a key stands in a line, counted in the upper-cased and trimmed line that
// the other keys are searched in; 0 when it is not there.
int KeyPosition(const Key& key, std::string_view line, std::string_view upper) {
  if (key.search != Search::kAsRead) return FindText(upper, key.text);
  int position = FindText(line, key.text);
  if (position == 0) return 0;
  int leading = static_cast<int>(line.size() - TrimLeft(line).size());
  return position - leading;
}

// The warnings one line of heraldn.cfg gives: the traps a line walks into without a
// word from the reader.
void WarnAboutLine(std::string_view line, int number, const std::array<int, kKeyCount>& before,
                   const ConfigurationValues& values) {
  const std::string file = kConfigurationFile;
  if (!line.empty() && line[0] == ';') return;
  Text upper = Trim(UpperCase(line));
  if (upper.empty()) return;
  if (upper[0] == ';') {
    Warn("cfg-comment", file, number,
         "\";\" stands after blanks here, so the line is no comment and its keys are read",
         "lines with \";\" after blanks");
  }
  int first = -1;
  int firstPosition = 0;
  for (int i = 0; i < kKeyCount; ++i) {
    int position = KeyPosition(kKeys[i], line, upper);
    if (position > 0 && (first < 0 || position < firstPosition)) {
      first = i;
      firstPosition = position;
    }
  }
  for (const char* key : {"SYSOP", "BBSNAME"}) {
    if (FindText(upper, key) > 0 && FindText(line, key) == 0) {
      Warn("cfg-case", file, number,
           std::string(key) + " is not written in capitals here, so this line does not set it",
           "keys SYSOP or BBSNAME not in capitals");
    }
  }
  if (first < 0) {
    if (upper[0] != ';' && FindText(upper, "SYSOP") == 0 && FindText(upper, "BBSNAME") == 0) {
      Warn("cfg-no-key", file, number,
           "the line " + Quoted(TrimView(line)) + " holds none of the 18 keys (a typo?)",
           "lines that hold no key");
    }
    return;
  }
  const Key& key = kKeys[first];
  const Text searched = key.search == Search::kAsRead     ? TrimLeft(line)
                        : key.search == Search::kCaseKept ? Trim(line)
                                                          : upper;
  std::size_t after =
      static_cast<std::size_t>(firstPosition - 1) + std::string_view(key.text).size();
  if (after < searched.size() && searched[after] != '=') {
    Warn("cfg-equals", file, number,
         std::string("the character after ") + key.text + " is " +
             Quoted(searched.substr(after, 1)) +
             ", not \"=\"; it is skipped all the same, so the value is " +
             Quoted(values.*key.value),
         "keys followed by another character than \"=\"");
  }
  if (before[static_cast<std::size_t>(first)] > 0) {
    Warn("cfg-again", file, number,
         std::string(key.text) + " is set on line " +
             std::to_string(before[static_cast<std::size_t>(first)]) +
             " too; the last line wins, so this value is taken",
         "keys given on several lines");
  }
  for (int i = 0; i < kKeyCount; ++i) {
    int position = KeyPosition(kKeys[i], line, upper);
    if (i == first || position == 0) continue;
    Warn("cfg-inside", file, number,
         std::string(kKeys[i].text) + " stands inside the value of " + key.text +
             ", so this line also sets " + kKeys[i].text + " to " + Quoted(values.*kKeys[i].value),
         "keys found inside another key's value");
  }
}

// The warnings the final values give: values cut at their field's width, colours
// that name none, and an empty PATHTOFILE.
void WarnAboutValues(const ConfigurationValues& values) {
  const std::string file = kConfigurationFile;
  for (int i = 0; i < kKeyCount; ++i) {
    const Key& key = kKeys[i];
    int line = loadedLines[static_cast<std::size_t>(i)];
    Text value = values.*key.value;
    if (key.value == &ConfigurationValues::custBox2) value = RemoveBlanks(value);
    if (key.width > 0 && value.size() > static_cast<std::size_t>(key.width)) {
      Warn("cfg-cut", file, line,
           std::string(key.text) + " " + Quoted(value) + " is " + std::to_string(value.size()) +
               " characters long; its field keeps the first " + std::to_string(key.width),
           "values cut at their field's width");
    }
  }
  for (const char* key : {"BOXCOLOR", "HEADERCOLOR", "MAINTEXTCOLOR"}) {
    int index = KeyIndex(key);
    const Text& value = values.*kKeys[index].value;
    if (!value.empty() && ColorNumberToCode(value) == 0) {
      Warn("cfg-colour", file, loadedLines[static_cast<std::size_t>(index)],
           std::string(key) + " " + Quoted(value) +
               " names no colour (the colours are 0 to 15, written without leading zeros)",
           "colour numbers that name no colour");
    }
  }
  if (Trim(values.pathToFile).empty() &&
      !(values.ansExt.empty() && values.asciiExt.empty() && values.textExt.empty())) {
    Warn("cfg-path", file, loadedLines[static_cast<std::size_t>(KeyIndex("PATHTOFILE"))],
         "PATHTOFILE is empty, so the bulletins are hidden files such as \".ANS\"",
         "empty PATHTOFILE");
  }
}

// ScanConfigurationLine, keeping the line each key's value came from.
void ScanLine(ConfigurationValues& values, std::string_view line, int number) {
  if (!line.empty() && line[0] == ';') return;
  Text upper = Trim(UpperCase(line));
  // The upper-case conversion keeps every byte in its place, so a key found in the
  // upper-cased line stands at the same position of the trimmed one.
  Text trimmed = Trim(line);
  for (int i = 0; i < kKeyCount; ++i) {
    const Key& key = kKeys[i];
    std::string_view searched = key.search == Search::kAsRead ? line : std::string_view(upper);
    std::string_view source =
        key.search == Search::kCaseKept ? std::string_view(trimmed) : searched;
    if (FindValue(searched, key.text, values.*key.value, source)) {
      loadedLines[static_cast<std::size_t>(i)] = number;
    }
  }
}

}  // namespace

void ScanConfigurationLine(ConfigurationValues& values, std::string_view line) {
  ScanLine(values, line, 0);
}

SettingsRecord ConvertConfiguration(const ConfigurationValues& values, ErrorCollector* collector) {
  SettingsRecord settings;
  settings.sysopName.Store(values.sysop);
  settings.bbsName.Store(values.bbsName);
  settings.outputPath.Store(values.pathToFile);
  settings.ansiExtension.Store(values.ansExt);
  settings.asciiExtension.Store(values.asciiExt);
  settings.textExtension.Store(values.textExt);
  settings.clearScreen.Set(Flag(values.useClear));
  settings.pauseCode.Store(values.pauseCode);
  settings.background.Set(Number(values.background, "BGROUND", KeyIndex("BGROUND"), collector));
  settings.boxType.Set(Number(values.boxType, "BOXTYPE", KeyIndex("BOXTYPE"), collector));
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

OutputSettingsRecord ConvertOutputSettings(const ConfigurationValues& values) {
  OutputSettingsRecord outputs = OutputSettingsRecord::None();
  outputs.utf8Extension.Store(values.utf8Ext);
  outputs.utf8Glyphs.Set(Flag(values.utf8Glyphs));
  outputs.htmlFile.Store(values.htmlFile);
  return outputs;
}

void LoadConfiguration() {
  RemoveOwnFile(kSettingsFile);
  OutputSettingsRecord outputs;
  SettingsRecord settings = ReadConfiguration(nullptr, &outputs);
  WriteNewSettings(settings);
  if (outputs.AnySet()) WriteOutputSettings(outputs);
}

SettingsRecord ReadConfiguration(ErrorCollector* collector, OutputSettingsRecord* outputs) {
  loadedLines = {};
  loadedLfOnly = false;
  ConfigurationValues values;
  int number = AvailableFileNumber();
  try {
    OpenTextInput(kConfigurationFile, number);
  } catch (RunError& error) {
    if (error.number() == kFileNotFound) {
      error.context().message =
          "not found in " + BoardDirectoryText() + "; run heraldn in the board's directory";
    }
    throw;
  }
  Text line;
  while (!AtEndOfText(number)) {
    ReadTextLineInto(number, line);
    int lineNumber = TextLinesRead(number);
    if (line.find('\n') != Text::npos) loadedLfOnly = true;
    std::array<int, kKeyCount> before = loadedLines;
    ScanLine(values, line, lineNumber);
    WarnAboutLine(line, lineNumber, before, values);
  }
  CloseFile(number);
  WarnAboutValues(values);
  if (outputs != nullptr) *outputs = ConvertOutputSettings(values);
  return ConvertConfiguration(values, collector);
}

int ConfigurationLine(std::string_view key) {
  int index = KeyIndex(key);
  return index < 0 ? 0 : loadedLines[static_cast<std::size_t>(index)];
}

bool ConfigurationLinesEndInLfOnly() { return loadedLfOnly; }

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
