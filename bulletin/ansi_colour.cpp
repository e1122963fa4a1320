/*
 * Turns colour codes into escape sequences and appends them to text. AppendAnsiColorSequence
 * copies a ready sequence from a table filled on first use, and builds one through
 * AnsiColorSequence when TableIndex finds no slot; the table is filled by the same function, so
 * both ways give the same bytes.
 */
#include "bulletin/ansi_colour.h"

#include <array>
#include <string>

namespace heraldn {

Text DecimalText(int number) { return std::to_string(number); }

Text AnsiColorSequence(std::int16_t code) {
  constexpr int kBrightAbove = 100;
  Text sequence(1, kEscape);
  if (code <= kBrightAbove) {
    sequence += "[0;" + DecimalText(code);
  } else {
    sequence += "[1;" + DecimalText(code - kBrightAbove);
  }
  sequence += 'm';
  return sequence;
}

namespace {

// The codes that colour numbers give: 0 (no colour), 30 to 37 and 130 to 137.
constexpr int kTableCodes = 17;

// Packs the codes into slots without gaps: 0 to 0, 30..37 to 1..8, 130..137 to 9..16. The -1 must
// be tested before indexing.
int TableIndex(std::int16_t code) {
  if (code == 0) return 0;
  if (code >= 30 && code <= 37) return code - 29;
  if (code >= 130 && code <= 137) return code - 121;
  return -1;
}

const std::array<Text, kTableCodes>& SequenceTable() {
  static const std::array<Text, kTableCodes> table = [] {
    std::array<Text, kTableCodes> sequences;
    for (int code : {0, 30, 31, 32, 33, 34, 35, 36, 37}) {
      sequences[TableIndex(static_cast<std::int16_t>(code))] =
          AnsiColorSequence(static_cast<std::int16_t>(code));
      if (code != 0) {
        auto bright = static_cast<std::int16_t>(code + 100);
        sequences[TableIndex(bright)] = AnsiColorSequence(bright);
      }
    }
    return sequences;
  }();
  return table;
}

}  // namespace

void AppendAnsiColorSequence(Text& out, std::int16_t code) {
  int index = TableIndex(code);
  if (index >= 0) {
    out += SequenceTable()[index];
  } else {
    out += AnsiColorSequence(code);
  }
}

}  // namespace heraldn
