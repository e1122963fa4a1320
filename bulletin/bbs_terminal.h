// A small model of the 80-column BBS terminal that shows the ANSI bulletin to a
// caller: code page 437 with the pictures of the control bytes, a wrap as column 80
// is written, a clear screen that fills with the colours in force and homes, and the
// colours of SGR 0, 1, 5, 30-37 and 40-47. Other control sequences move the cursor or
// erase where a BBS terminal does, or are dropped.
//
// It has no bottom: lines go on below the screen rather than scrolling, and each
// clear screen starts a new screen. Rows the cursor can no longer reach are handed on
// as they fall out of its 25-row reach, so a long bulletin needs no more memory than
// one screen.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace heraldn {

struct TerminalCell {
  unsigned char byte = ' ';     // code page 437; a control byte stands for its picture
  std::uint8_t foreground = 7;  // PC colour 0 to 15: bold gives 8 to 15
  std::uint8_t background = 0;  // PC colour 0 to 7
  bool blink = false;

  bool operator==(const TerminalCell&) const = default;
};

inline constexpr int kTerminalColumns = 80;
inline constexpr int kTerminalRows = 25;
using TerminalRow = std::array<TerminalCell, kTerminalColumns>;

// Where the rows go, in order, and where one screen ends and the next begins.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void Row(const TerminalRow& row) = 0;
  virtual void EndScreen() = 0;
};

class BbsTerminal {
 public:
  explicit BbsTerminal(TerminalSink& sink) : sink_(sink) {}
  BbsTerminal(const BbsTerminal&) = delete;
  BbsTerminal& operator=(const BbsTerminal&) = delete;

  void Feed(std::string_view bytes);
  // Hands on the rows still held and ends the last screen; bytes that made no row
  // make no screen.
  void Finish();

 private:
  void Draw(unsigned char byte);
  void Control(unsigned char byte);
  void Sequence(unsigned char final);
  void SelectGraphicRendition();
  void ClearScreen();
  void NewScreen();
  TerminalRow& RowAt(int row);
  TerminalCell Blank() const;
  void HandOnUnreachable();
  int Parameter(std::size_t index, int otherwise) const;

  TerminalSink& sink_;
  std::deque<TerminalRow> rows_;  // from the first row the cursor can still reach
  int row_ = 0;                   // the cursor, counted in rows_
  int column_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  bool drawn_ = false;  // whether anything was drawn on this screen
  // The colours in force: the SGR colour index 0-7 and the bold, which brightens it.
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  // An escape sequence being read.
  enum class State { kText, kEscape, kSequence } state_ = State::kText;
  std::array<int, 16> parameters_{};
  std::size_t parameterCount_ = 0;
  bool parameterStarted_ = false;
  bool sequenceBroken_ = false;  // bytes no SGR, J, H or the others hold
};

// PC colour numbers from the SGR colour indexes: SGR counts black, red, green,
// yellow, blue, magenta, cyan, white; the PC black, blue, green, cyan, red, ...
int PcColourOfSgr(int sgrColour);

}  // namespace heraldn
