/*
 * Plays a byte stream as a text terminal would and passes the resulting lines to sink_. Feed runs
 * a three-state parser that gives text to Draw, control bytes to Control and complete sequences to
 * Sequence; these move the cursor and change cells in rows_, the lines still within reach. A line
 * leaves when it scrolls off the top, or with its whole screen at a clear or in Finish, which has
 * to follow the last Feed or the remaining lines stay behind. Between bytes the cursor is always
 * inside the screen, and the cell writes rely on that.
 */
#include "bulletin/bbs_terminal.h"

#include <algorithm>

namespace heraldn {

namespace {

constexpr unsigned char kEscapeByte = 27;
constexpr int kTabWidth = 8;
constexpr int kLargestParameter = 9999;

}  // namespace

// SGR numbers carry red in bit 1 and blue in bit 4, the PC palette the other way round: 1 (red)
// gives 4, 6 (cyan) gives 3.
int PcColourOfSgr(int sgrColour) {
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[sgrColour & 7];
}

// The parser state lives in members, so a sequence split between two calls still completes in the
// second.
void BbsTerminal::Feed(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kText:
        if (byte == kEscapeByte) {
          state_ = State::kEscape;
        } else if (byte < 32) {
          Control(byte);
        } else {
          Draw(byte);
        }
        break;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kSequence;
          parameters_.fill(0);
          parameterCount_ = 0;
          parameterStarted_ = false;
          sequenceBroken_ = false;
        } else {
          // The two-byte escape sequences do nothing on this terminal.
          state_ = byte == kEscapeByte ? State::kEscape : State::kText;
        }
        break;
      case State::kSequence:
        if (byte >= '0' && byte <= '9') {
          if (parameterCount_ < parameters_.size()) {
            int& value = parameters_[parameterCount_];
            // Capping at each digit keeps the product below 100000, so a long run of digits cannot
            // overflow.
            value = std::min(kLargestParameter, value * 10 + (byte - '0'));
          }
          parameterStarted_ = true;
        } else if (byte == ';') {
          ++parameterCount_;
          parameterStarted_ = false;
        } else if (byte >= 0x20 && byte <= 0x3F) {
          sequenceBroken_ = true;  // private parameters and intermediate bytes
        } else if (byte >= 0x40 && byte <= 0x7E) {
          // The last parameter has no ';' to count it: ESC[m stays at 0, ESC[5m becomes 1, and
          // ESC[1;m becomes 2 with a second value of 0.
          if (parameterStarted_ || parameterCount_ > 0) ++parameterCount_;
          state_ = State::kText;
          // A broken sequence is read to its final byte before it is dropped, so its tail is not
          // drawn as text.
          if (!sequenceBroken_) Sequence(byte);
        } else if (byte == kEscapeByte) {
          state_ = State::kEscape;
        } else if (byte < 32) {
          Control(byte);  // acted on inside a sequence, as ECMA-48 has it
        } else {
          state_ = State::kText;
          Draw(byte);
        }
        break;
    }
  }
}

void BbsTerminal::Finish() {
  if (rows_.empty()) return;
  NewScreen();
}

void BbsTerminal::Control(unsigned char byte) {
  switch (byte) {
    case '\r': column_ = 0; break;
    case '\n':
      ++row_;
      HandOnUnreachable();
      break;
    case '\b': column_ = std::max(0, column_ - 1); break;
    case '\t':
      column_ = std::min(kTerminalColumns - 1, (column_ / kTabWidth + 1) * kTabWidth);
      break;
    case 0:   // NUL
    case 7:   // BEL
    case 11:  // VT
    case 12:  // FF
    case 26:  // SUB
      break;
    default: Draw(byte);  // the pictures: ☺, ♥, ▲ and the others
  }
}

void BbsTerminal::Draw(unsigned char byte) {
  TerminalCell cell = Blank();
  cell.byte = byte;
  cell.blink = blink_;
  RowAt(row_)[static_cast<std::size_t>(column_)] = cell;
  drawn_ = true;
  // The cursor leaves the last column as soon as it is written, for the next line.
  if (++column_ == kTerminalColumns) {
    column_ = 0;
    ++row_;
    HandOnUnreachable();
  }
}

// A missing parameter and a zero read alike: ESC[;5H takes the default row 1 and column 5, which
// puts the cursor at row_ 0, column_ 4.
int BbsTerminal::Parameter(std::size_t index, int otherwise) const {
  if (index >= parameterCount_ || index >= parameters_.size() || parameters_[index] == 0) {
    return otherwise;
  }
  return parameters_[index];
}

void BbsTerminal::Sequence(unsigned char final) {
  switch (final) {
    case 'm': SelectGraphicRendition(); break;
    case 'J':
      if (Parameter(0, 0) == 2) ClearScreen();
      break;
    case 'H':
    case 'f':
      row_ = std::min(kTerminalRows, Parameter(0, 1)) - 1;
      column_ = std::min(kTerminalColumns, Parameter(1, 1)) - 1;
      break;
    case 'A': row_ = std::max(0, row_ - Parameter(0, 1)); break;
    case 'B': row_ = std::min(kTerminalRows - 1, row_ + Parameter(0, 1)); break;
    case 'C': column_ = std::min(kTerminalColumns - 1, column_ + Parameter(0, 1)); break;
    case 'D': column_ = std::max(0, column_ - Parameter(0, 1)); break;
    case 'K': {
      // 0: from the cursor to the end of the line, 1: from its start, 2: all of it.
      int mode = Parameter(0, 0);
      TerminalRow& row = RowAt(row_);
      int from = mode == 0 ? column_ : 0;
      int to = mode == 1 ? column_ + 1 : kTerminalColumns;
      std::fill(row.begin() + from, row.begin() + to, Blank());
      break;
    }
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default: break;  // dropped
  }
}

void BbsTerminal::SelectGraphicRendition() {
  // At least one pass, so that ESC[m resets as ESC[0m does.
  std::size_t count = std::max<std::size_t>(1, std::min(parameterCount_, parameters_.size()));
  for (std::size_t i = 0; i < count; ++i) {
    int value = i < parameterCount_ ? parameters_[i] : 0;
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = false;
      blink_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value >= 30 && value <= 37) {
      foreground_ = value - 30;
    } else if (value >= 40 && value <= 47) {
      background_ = value - 40;
    }
  }
}

void BbsTerminal::ClearScreen() {
  // Without the test, a clear at the very start or two in a row would hand on an empty screen.
  if (drawn_) NewScreen();
  rows_.assign(kTerminalRows, TerminalRow());
  for (TerminalRow& row : rows_) row.fill(Blank());
  row_ = 0;
  column_ = 0;
  drawn_ = false;
}

void BbsTerminal::NewScreen() {
  for (const TerminalRow& row : rows_) sink_.Row(row);
  sink_.EndScreen();
  rows_.clear();
  row_ = 0;
  column_ = 0;
  savedRow_ = 0;
  savedColumn_ = 0;
}

TerminalRow& BbsTerminal::RowAt(int row) {
  while (rows_.size() <= static_cast<std::size_t>(row)) rows_.emplace_back();
  return rows_[static_cast<std::size_t>(row)];
}

// Erased cells take the current colours, while blink is left for Draw to set. After ESC[1;31m the
// foreground is 4 + 8 = 12.
TerminalCell BbsTerminal::Blank() const {
  TerminalCell cell;
  cell.foreground = static_cast<std::uint8_t>(PcColourOfSgr(foreground_) + (bold_ ? 8 : 0));
  cell.background = static_cast<std::uint8_t>(PcColourOfSgr(background_));
  return cell;
}

void BbsTerminal::HandOnUnreachable() {
  while (row_ >= kTerminalRows) {
    // Line feeds alone can get here with no row stored; the untouched line still counts and is
    // handed on.
    if (rows_.empty()) rows_.emplace_back();
    sink_.Row(rows_.front());
    rows_.pop_front();
    --row_;
    // The saved position moves up with the text, so ESC[u returns to the same line while that is
    // still on the screen.
    savedRow_ = std::max(0, savedRow_ - 1);
  }
}

}  // namespace heraldn
