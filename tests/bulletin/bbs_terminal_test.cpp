/*
 * Feeds byte strings with escape sequences to a BbsTerminal and checks the screens of coloured
 * cells that come out. Show runs one terminal over one string, Feed and then Finish, while a
 * Screens sink collects the rows. A table of cases gives the row count per screen and probes
 * single cells. A second test writes more lines than a screen holds and then homes the cursor.
 */
#include "bulletin/bbs_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heraldn {
namespace {

// A std::string and not a bare literal, since + cannot join two literals in the cases below.
const std::string kEsc = "\x1b";

using Screen = std::vector<TerminalRow>;

// Rows gather in current_ until EndScreen moves them on, so rows without a closing EndScreen never
// reach screens and the row and screen counts expose them.
class Screens : public TerminalSink {
 public:
  void Row(const TerminalRow& row) override { current_.push_back(row); }
  void EndScreen() override {
    screens.push_back(current_);
    current_.clear();
  }
  std::vector<Screen> screens;

 private:
  Screen current_;
};

// The sink is declared before the terminal and so outlives it.
std::vector<Screen> Show(const std::string& bytes) {
  Screens screens;
  BbsTerminal terminal(screens);
  terminal.Feed(bytes);
  terminal.Finish();
  return screens.screens;
}

// One cell the terminal must show: where, and what in which colours.
struct Probe {
  std::size_t screen, row, column;
  unsigned char byte;
  // Colours count in PC text order, not SGR order: SGR 31 is expected as 4 and SGR 34 as 1. Bold
  // adds 8 to the foreground, so ESC[1;33m gives 6 + 8 = 14.
  int foreground, background;
  // The default makes a probe of six values also assert that its cell does not blink.
  bool blink = false;
};

struct Case {
  const char* name;
  std::string bytes;
  // The length of this list is the expected number of screens. A screen that no clear opened has
  // as many rows as were reached, a cleared one all 25.
  std::vector<std::size_t> rows;  // of each screen
  std::vector<Probe> probes;
};

TEST(BbsTerminalTest, WhatTheCallerSees) {
  // With the blank of a bulletin line end this makes 80 characters. The blank lands in the last
  // column and wraps, so the CR LF after it moves down once more and row 1 stays empty.
  const std::string line79(79, 'a');
  const Case cases[] = {
      {"the clear fills with the background in force and homes",
       kEsc + "[44m" + kEsc + "[2J x",
       {25},
       {{0, 0, 0, ' ', 7, 1}, {0, 0, 1, 'x', 7, 1}, {0, 24, 79, ' ', 7, 1}}},
      {"each clear after something was drawn starts a new screen",
       "a" + kEsc + "[2Jb\r\n" + kEsc + "[2J" + kEsc + "[2Jc",
       {1, 25, 25},
       {{0, 0, 0, 'a', 7, 0}, {1, 0, 0, 'b', 7, 0}, {2, 0, 0, 'c', 7, 0}}},
      {"ESC[0;3Xm resets the background",
       kEsc + "[44m" + kEsc + "[0;31mx" + kEsc + "[1;33my",
       {1},
       {{0, 0, 0, 'x', 4, 0}, {0, 0, 1, 'y', 14, 0}}},
      {"bold is the bright colour, SGR 0 the grey on black",
       kEsc + "[1;30ma" + kEsc + "[0;30mb" + kEsc + "[1mc" + kEsc + "[0md" + kEsc + "[mE" + kEsc +
           "[47;34mf",
       {1},
       {{0, 0, 0, 'a', 8, 0},
        {0, 0, 1, 'b', 0, 0},
        {0, 0, 2, 'c', 8, 0},
        {0, 0, 3, 'd', 7, 0},
        {0, 0, 4, 'E', 7, 0},
        {0, 0, 5, 'f', 1, 7}}},
      {"column 80 written wraps at once",
       std::string(80, 'a') + "b",
       {2},
       {{0, 0, 79, 'a', 7, 0}, {1 - 1, 1, 0, 'b', 7, 0}}},
      {"a line of 80 with its CR LF leaves a row empty",
       line79 + " \r\nc",
       {3},
       {{0, 0, 79, ' ', 7, 0}, {0, 1, 0, ' ', 7, 0}, {0, 2, 0, 'c', 7, 0}}},
      {"the pictures of the control bytes are drawn",
       "\x01\x03\x10\x1f\x7f\xc4",
       {1},
       {{0, 0, 0, 0x01, 7, 0},
        {0, 0, 1, 0x03, 7, 0},
        {0, 0, 2, 0x10, 7, 0},
        {0, 0, 3, 0x1f, 7, 0},
        {0, 0, 4, 0x7f, 7, 0},
        {0, 0, 5, 0xc4, 7, 0}}},
      {"NUL, BEL, VT, FF and SUB draw nothing",
       std::string("a\0\a\v\f\x1a"
                   "b",
                   7),
       {1},
       {{0, 0, 1, 'b', 7, 0}}},
      {"BS, HT, CR and LF move the cursor",
       "ab\bc\td\re\n\nf",
       {3},
       {{0, 0, 0, 'e', 7, 0}, {0, 0, 1, 'c', 7, 0}, {0, 0, 8, 'd', 7, 0}, {0, 2, 1, 'f', 7, 0}}},
      {"blink is the raw SGR 5, until a reset",
       kEsc + "[5;1;31mz" + kEsc + "[0;37mw",
       {1},
       {{0, 0, 0, 'z', 12, 0, true}, {0, 0, 1, 'w', 7, 0, false}}},
      {"sequences it has no use for are dropped",
       kEsc + "[?25la" + kEsc + "[0;-5mb" + kEsc + "[49;100mc" + kEsc + "[1 qd" + kEsc + "7e",
       {1},
       {{0, 0, 0, 'a', 7, 0},
        {0, 0, 1, 'b', 7, 0},
        {0, 0, 2, 'c', 7, 0},
        {0, 0, 3, 'd', 7, 0},
        {0, 0, 4, 'e', 7, 0}}},
      {"the cursor moves and erases",
       "abcdef" + kEsc + "[3D" + kEsc + "[42m" + kEsc + "[K" + kEsc + "[2;5Hx" + kEsc + "[Ay",
       {2},
       {{0, 0, 2, 'c', 7, 0},
        {0, 0, 3, ' ', 7, 2},
        {0, 0, 79, ' ', 7, 2},
        {0, 1, 4, 'x', 7, 2},
        {0, 0, 5, 'y', 7, 2}}},
      {"nothing at all is no screen", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Screen> screens = Show(c.bytes);
    // Stops the test on a wrong count, because the loops below index both lists by screen.
    ASSERT_EQ(c.rows.size(), screens.size());
    for (std::size_t s = 0; s < screens.size(); ++s) EXPECT_EQ(c.rows[s], screens[s].size()) << s;
    for (const Probe& p : c.probes) {
      const TerminalCell& cell = screens.at(p.screen).at(p.row)[p.column];
      SCOPED_TRACE(::testing::Message()
                   << "screen " << p.screen << " row " << p.row << " column " << p.column);
      EXPECT_EQ(p.byte, cell.byte);
      EXPECT_EQ(p.foreground, cell.foreground);
      EXPECT_EQ(p.background, cell.background);
      EXPECT_EQ(p.blink, cell.blink);
    }
  }
}

// After 100 lines the cursor stands on row 100, counted from 0, so the 25 rows shown are 76 to
// 100. Home is therefore row 76, where '#' replaces the '6' of 76 % 10. The untouched last row is
// not handed out, which leaves 100 rows.
TEST(BbsTerminalTest, LinesBeyondTheScreenComeInOrderAndHomeStaysInReach) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += std::to_string(i % 10) + "\r\n";
  // The home is the top of the 25 rows shown, not the first line of the bulletin.
  bytes += kEsc + "[H#";
  std::vector<Screen> screens = Show(bytes);
  ASSERT_EQ(1u, screens.size());
  ASSERT_EQ(100u, screens[0].size());
  for (std::size_t row = 0; row < 100; ++row) {
    unsigned char expected = row == 76 ? '#' : static_cast<unsigned char>('0' + row % 10);
    EXPECT_EQ(expected, screens[0][row][0].byte) << row;
  }
}

}  // namespace
}  // namespace heraldn
