// The parsed configuration: one 217-byte SettingsRecord, record 1 of heraldn.dat.
// Every stage that needs a setting reads the record from the file itself.
#pragma once

#include <cstddef>

#include "support/text/fixed_field.h"

namespace heraldn {

struct SettingsRecord {
  FixedField<45> sysopName;       //   0  SYSOP
  FixedField<45> bbsName;         //  45  BBSNAME
  FixedField<80> outputPath;      //  90  PATHTOFILE, bulletin path without extension
  FixedField<3> ansiExtension;    // 170  ANSEXT
  FixedField<3> asciiExtension;   // 173  ASCIIEXT, blank: no ASCII bulletin
  FixedField<3> textExtension;    // 176  TEXTEXT, blank: no text bulletin
  FlagField clearScreen;          // 179  USECLEAR, -1 or 0
  FixedField<10> pauseCode;       // 181  PAUSECODE
  Int16Field background;          // 191  BGROUND, background colour number
  Int16Field boxType;             // 193  BOXTYPE
  FixedField<3> customBoxRow1;    // 195  CUSTBOX1
  FixedField<3> customBoxRow2;    // 198  CUSTBOX2, blanks removed
  FixedField<3> customBoxRow3;    // 201  CUSTBOX3
  Int16Field boxColor;            // 204  BOXCOLOR, colour code
  Int16Field headerColor;         // 206  HEADERCOLOR, colour code
  Int16Field mainTextColor;       // 208  MAINTEXTCOLOR, colour code
  FlagField midnightMaintenance;  // 210  RUNATMIDNIGHT, -1 or 0
  FixedField<5> separator;        // 212  SEPARATOR, the line that ends an item
};

inline constexpr int kSettingsRecordLength = 217;
static_assert(sizeof(SettingsRecord) == kSettingsRecordLength);
static_assert(offsetof(SettingsRecord, bbsName) == 45);
static_assert(offsetof(SettingsRecord, outputPath) == 90);
static_assert(offsetof(SettingsRecord, ansiExtension) == 170);
static_assert(offsetof(SettingsRecord, clearScreen) == 179);
static_assert(offsetof(SettingsRecord, pauseCode) == 181);
static_assert(offsetof(SettingsRecord, background) == 191);
static_assert(offsetof(SettingsRecord, boxType) == 193);
static_assert(offsetof(SettingsRecord, customBoxRow1) == 195);
static_assert(offsetof(SettingsRecord, boxColor) == 204);
static_assert(offsetof(SettingsRecord, midnightMaintenance) == 210);
static_assert(offsetof(SettingsRecord, separator) == 212);

// Opens heraldn.dat as a file of 217-byte records, reads record 1, closes the file.
SettingsRecord ReadSettings();
// The same for records 1 to count, read into records (count records' room) by one
// read; a record 1 that reads back as zeros stops the run, as ReadSettings does.
void ReadSettingsRecords(int count, void* records);
// Writes the record as record 1 of heraldn.dat.
void WriteSettings(const SettingsRecord& settings);
// The same into a heraldn.dat created for it, exclusively.
void WriteNewSettings(const SettingsRecord& settings);

// The separator text: the separator field trimmed at both ends (0 to 5 characters).
Text SeparatorText(const SettingsRecord& settings);

}  // namespace heraldn
