/*
 * Drives the console through a sink that collects its bytes, in two modes: redirected, where the
 * text keeps its code page bytes and gets no control sequences, and terminal, where it is drawn
 * with ANSI sequences and turned into UTF-8. A scenario calls Start, writes, then compares what
 * Output returns. Both modes follow the cursor column to decide where a line break goes in. The
 * console outlives each fixture, so its sink has to be replaced after every test.
 */
#include "support/report/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

constexpr std::string_view kEsc = "\x1b";
// Erase the whole screen, then move the cursor to the top left corner.
const std::string kClear = "\x1b[2J\x1b[H";

using testing::ErrorOf;

// Holds the bytes the console has sent so far; Start empties them, so one test can run several
// scenarios in a row.
class ConsoleTest : public ::testing::Test {
 protected:
  void Start(bool terminal) {
    output_.clear();
    // The sink keeps a pointer to this fixture, so it must not stay in use after the fixture is
    // gone.
    StartConsoleForTest([this](std::string_view bytes) { output_.append(bytes); }, terminal);
  }
  // Flushes first, since written text may still be pending in the console and missing from
  // output_.
  std::string Output() {
    FlushConsole();
    return output_;
  }
  // Puts in a sink that drops its bytes and refers to no fixture, so later output cannot reach a
  // destroyed output_.
  void TearDown() override {
    StartConsoleForTest([](std::string_view) {}, false);
  }

  std::string output_;
};

TEST_F(ConsoleTest, RedirectedOutputIsTheTextsWithCrLfAndNoControlSequences) {
  Start(false);
  ClearScreen();
  SetForeground(11);
  MoveCursor(1, 25);
  WriteLine("Heraldane - News Generator");
  SetForeground(15);
  MoveCursor(3, 1);
  WriteLine("");
  WriteText("\xC9\xCD\xBB");
  WriteLine(" x");
  EXPECT_EQ("Heraldane - News Generator\r\n\r\n\xC9\xCD\xBB x\r\n", Output());
}

TEST_F(ConsoleTest, RedirectedTextThatDoesNotFitStartsANewLine) {
  struct FitCase {
    std::string first;
    std::string second;
    std::string output;
  };
  const std::string a59(59, 'a');
  const std::string a79(79, 'a');
  const std::string a80(80, 'a');
  // The second text moves to a new line as a whole if it would pass column 80. After a79 one
  // column is left, so "b" fits and "bc" does not; after a80 the line is full, yet an empty text
  // brings no break. Tabs count by the column they reach: "ab" and a tab fill 8 columns and leave
  // 72, so 72 characters fit and 73 do not. Seven letters and two tabs fill 16, which leaves 64.
  const FitCase cases[] = {
      // Cursor in column 60: 21 columns left.
      {a59, std::string(30, 'b'), a59 + "\r\n" + std::string(30, 'b')},
      {a59, std::string(21, 'b'), a59 + std::string(21, 'b')},
      {a59, std::string(22, 'b'), a59 + "\r\n" + std::string(22, 'b')},
      {a79, "b", a79 + "b"},
      {a79, "bc", a79 + "\r\nbc"},
      {a80, "", a80},
      {a80, "b", a80 + "\r\nb"},
      // A line that is empty never gets an extra line end, and has no right edge.
      {"", std::string(100, 'c'), std::string(100, 'c')},
      {"", std::string(200, 'c'), std::string(200, 'c')},
      // A tab counts up to the next multiple of 8.
      {"\t", std::string(72, 'd'), "\t" + std::string(72, 'd')},
      {"\t", std::string(73, 'd'), "\t\r\n" + std::string(73, 'd')},
      {"ab\t", std::string(72, 'd'), "ab\t" + std::string(72, 'd')},
      {"ab\t", std::string(73, 'd'), "ab\t\r\n" + std::string(73, 'd')},
      {std::string(7, 'a') + "\t\t", std::string(64, 'd'),
       std::string(7, 'a') + "\t\t" + std::string(64, 'd')},
      {std::string(8, 'a') + "\t", std::string(65, 'd'),
       std::string(8, 'a') + "\t\r\n" + std::string(65, 'd')},
  };
  for (const FitCase& c : cases) {
    Start(false);
    WriteText(c.first);
    WriteText(c.second);
    EXPECT_EQ(c.output, Output()) << ::testing::PrintToString(c.first) << " then "
                                  << c.second.size();
  }
}

// A text of 100 on an empty line goes out unbroken, but it leaves the line past its edge, so the
// next "b" starts a new one. Writing a text and then an empty line gives the same bytes as writing
// the text as a line.
TEST_F(ConsoleTest, RedirectedLongLineThenMore) {
  Start(false);
  WriteText(std::string(100, 'a'));
  WriteText("b");
  WriteLine("");
  WriteLine("Running file maint  ");
  WriteText("Running file maint  ");
  WriteLine("");
  EXPECT_EQ(std::string(100, 'a') + "\r\nb\r\nRunning file maint  \r\nRunning file maint  \r\n",
            Output());
}

TEST_F(ConsoleTest, TerminalDrawsWithAnsiSequences) {
  Start(true);
  ClearScreen();
  SetForeground(11);
  MoveCursor(1, 25);
  WriteLine("Title");
  SetForeground(15);
  MoveCursor(3, 1);
  WriteText("a");
  // Going from bright 15 to dark 4 needs the 22, which ends bold; without it the 1 sent earlier
  // would still hold and the red would stay bright. Colour 8 is black with bold on.
  SetForeground(4);
  SetForeground(0);
  SetForeground(8);
  SetForeground(7);
  EXPECT_EQ(kClear +
                "\x1b[1;36m\x1b[1;25HTitle\r\n\x1b[1;37m\x1b[3;1Ha"
                "\x1b[22;31m\x1b[22;30m\x1b[1;30m\x1b[22;37m",
            Output());
}

// In PC numbering blue is 1 and red is 4, while ANSI has them the other way round, so 1 becomes 34
// and 4 becomes 31. Adding 8 makes a colour bright: 11 is 8 + 3, bold with 36.
TEST_F(ConsoleTest, TerminalColoursInPcOrder) {
  const std::string expected[16] = {
      "\x1b[22;30m", "\x1b[22;34m", "\x1b[22;32m", "\x1b[22;36m", "\x1b[22;31m", "\x1b[22;35m",
      "\x1b[22;33m", "\x1b[22;37m", "\x1b[1;30m",  "\x1b[1;34m",  "\x1b[1;32m",  "\x1b[1;36m",
      "\x1b[1;31m",  "\x1b[1;35m",  "\x1b[1;33m",  "\x1b[1;37m",
  };
  for (int colour = 0; colour < 16; ++colour) {
    Start(true);
    SetForeground(colour);
    EXPECT_EQ(expected[colour], Output()) << colour;
  }
}

// Unlike redirected output, a terminal text too long for an empty line is cut at column 80. One
// that would fit on a line of its own moves down whole: at column 60 there is room for 21, so 30
// go to the next line. A text that just fills the line brings no break by itself; the break comes
// before the next character.
TEST_F(ConsoleTest, TerminalWrapsAtColumn80AndFollowsTheCursor) {
  Start(true);
  WriteText(std::string(100, 'a'));
  EXPECT_EQ(std::string(80, 'a') + "\r\n" + std::string(20, 'a'), Output());

  Start(true);
  MoveCursor(5, 60);
  WriteText(std::string(30, 'b'));
  EXPECT_EQ("\x1b[5;60H\r\n" + std::string(30, 'b'), Output());

  Start(true);
  MoveCursor(5, 60);
  WriteText(std::string(21, 'b'));
  WriteText("c");
  EXPECT_EQ("\x1b[5;60H" + std::string(21, 'b') + "\r\nc", Output());

  Start(true);
  ClearScreen();
  WriteText(std::string(80, 'a'));
  WriteLine("b");
  EXPECT_EQ(kClear + std::string(80, 'a') + "\r\nb\r\n", Output());
}

// The tab is sent as it is, but counted as a move from column 3 to column 9, so 72 characters fill
// the line and "e" wraps.
TEST_F(ConsoleTest, TerminalTabsMoveToTheNextMultipleOf8) {
  Start(true);
  WriteText("ab\t");
  WriteText(std::string(72, 'd'));
  WriteText("e");
  EXPECT_EQ("ab\t" + std::string(72, 'd') + "\r\ne", Output());
}

TEST_F(ConsoleTest, TerminalShowsCodePage437AsUtf8) {
  Start(true);
  WriteLine("\xC9\xCD\xBB \x80\x81\xE1\xFE\xFF x");
  EXPECT_EQ("╔═╗ Çüß■\u00A0 x\r\n", Output());

  Start(true);
  WriteText(std::string(79, '\xCD'));
  WriteText("\xB3\xB3");  // counted in characters, not in UTF-8 bytes
  std::string line;
  for (int i = 0; i < 79; ++i) line += "═";
  EXPECT_EQ(line + "\r\n││", Output());
}

// Colours run from 0 to 15, rows from 1 to 25 and columns from 1 to 80. Redirected output checks
// the same limits although it sends nothing for these calls. ErrorOf gives 0 when no error was
// raised, as for the far corner 25, 80.
TEST_F(ConsoleTest, ScreenArgumentsOutOfRangeStopWithError5) {
  Start(true);
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { SetForeground(16); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { SetForeground(-1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MoveCursor(0, 1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MoveCursor(1, 0); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MoveCursor(26, 1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MoveCursor(1, 81); }));
  EXPECT_EQ(0, ErrorOf([] { MoveCursor(25, 80); }));
  Start(false);
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MoveCursor(0, 1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { SetForeground(16); }));
}

// Reads output_ directly, because Output would flush and hide whether WriteRawOutput itself sends
// the pending "abc" ahead of its own bytes.
TEST_F(ConsoleTest, RawOutputFollowsWhatIsPending) {
  Start(false);
  WriteText("abc");
  WriteRawOutput("\r\nFile not found");
  EXPECT_EQ("abc\r\nFile not found", output_);
}

// StopConsole has to flush by itself, so output_ is read without Output. The reset goes only to a
// terminal; redirected output stays empty.
TEST_F(ConsoleTest, StopConsoleResetsTheTerminalColours) {
  Start(true);
  SetForeground(12);
  StopConsole();
  EXPECT_EQ("\x1b[1;31m\x1b[0m", output_);
  Start(false);
  SetForeground(12);
  StopConsole();
  EXPECT_EQ("", output_);
}

}  // namespace
}  // namespace heraldn
