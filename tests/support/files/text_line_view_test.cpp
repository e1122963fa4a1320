#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/text/text.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::FilesTest;

struct ViewCase {
  std::string bytes;
  std::vector<std::string> lines;
  int ctrlZLine;  // TextCtrlZLine after the last line, 0 when no Ctrl-Z is met
};

// The view read gives the same lines as the rule byte by byte, however the lines
// fall: ordinary bytes around the eight-byte steps, bytes below 32 at any place.
TEST_F(FilesTest, ReadTextLineViewReadsTheLinesOfTheRule) {
  const ViewCase cases[] = {
      {"abcdefghijklmnop\r\nq\r\n", {"abcdefghijklmnop", "q"}, 0},
      {"abcdefgh\tijklmnop\r\n", {"abcdefgh\tijklmnop"}, 0},
      {"abcdefghijk\nlmnop\r\n", {"abcdefghijk\nlmnop"}, 0},
      {"abcdefghijk\0lm\r\n"s, {"abcdefghijklm"}, 0},
      {"abcdefghij\rk\r\n", {"abcdefghij", "k"}, 0},
      {"abcdefghij\r\n\x1a", {"abcdefghij"}, 2},
      {"abcdefghij\r\x1a", {"abcdefghij"}, 1},
      {"abcdefghij\r\nkl\x1amn\r\n", {"abcdefghij", "kl"}, 2},
      {"\x80\xff\xb3 high bytes \xcd\r\n", {"\x80\xff\xb3 high bytes \xcd"}, 0},
      {"no line end", {"no line end"}, 0},
  };
  for (const ViewCase& c : cases) {
    WriteFile("lines.txt", c.bytes);
    OpenTextInput("lines.txt", 1);
    std::vector<std::string> lines;
    Text spill;
    while (!AtEndOfText(1)) lines.emplace_back(ReadTextLineView(1, spill));
    EXPECT_EQ(c.lines, lines) << c.bytes.size();
    EXPECT_EQ(static_cast<int>(c.lines.size()), TextLinesRead(1));
    EXPECT_EQ(c.ctrlZLine, TextCtrlZOffset(1) < 0 ? 0 : TextCtrlZLine(1));
    CloseFile(1);
  }
}

// A line that holds a byte above 127 anywhere, before or after an eight-byte step,
// a tab or the line end, is never taken for ASCII; one read by the rule is unknown.
TEST_F(FilesTest, ALineWithAHighByteIsNeverTakenForAscii) {
  const std::string line = "abcdefghijklmnopqrstu\tvw";
  for (std::size_t at = 0; at < line.size(); ++at) {
    std::string high = line;
    high[at] = '\xe9';
    WriteFile("lines.txt", line + "\r\n" + high + "\r\n" + high.substr(0, at + 1) + "\r\n");
    OpenTextInput("lines.txt", 1);
    Text spill;
    ReadTextLineView(1, spill);
    EXPECT_TRUE(TextLineWasAscii(1));
    ReadTextLineView(1, spill);
    EXPECT_FALSE(TextLineWasAscii(1)) << at;
    ReadTextLineView(1, spill);
    EXPECT_FALSE(TextLineWasAscii(1)) << at;
    CloseFile(1);
  }
  // Near the end of the buffer the high byte of the next line stands in the same
  // eight bytes as this line's end.
  WriteFile("lines.txt",
            "abc\r\nd\xe9"
            "fgh\r\n");
  OpenTextInput("lines.txt", 1);
  Text spill;
  ReadTextLineView(1, spill);
  EXPECT_TRUE(TextLineWasAscii(1));
  ReadTextLineView(1, spill);
  EXPECT_FALSE(TextLineWasAscii(1));
  CloseFile(1);
  WriteFile("lines.txt", "no line end");
  OpenTextInput("lines.txt", 1);
  ReadTextLineView(1, spill);
  EXPECT_FALSE(TextLineWasAscii(1));
  CloseFile(1);
}

// Plain lines are taken where they stand up to the first line that is not plain,
// which the next read gives as the rule reads it; the lines taken count as read.
TEST_F(FilesTest, TakePlainLinesStopsAtTheFirstLineThatIsNotPlain) {
  struct Case {
    std::string bytes;
    bool trailingBlankStops;
    std::size_t taken;  // bytes
    int lines;
  } cases[] = {
      {"one\r\ntwo\tthree\r\n*stop\r\nafter\r\n", false, 16, 2},
      {"one\r\n\r\nafter\r\n", false, 5, 1},          // an empty line
      {"one\r\ntrailing \r\nafter\r\n", true, 5, 1},  // ends in a blank
      {"one\r\ntrailing \r\nafter\r\n", false, 23, 3},
      {"one\r\n lead\r\n", false, 5, 1},       // a blank first
      {"one\r\nbare\rcr\r\n", false, 5, 1},    // CR alone
      {"one\r\nin\nside\r\n", false, 5, 1},    // an LF inside
      {"one\r\nnul\0here\r\n"s, false, 5, 1},  // a NUL
      {"one\r\n\x1a", false, 5, 1},            // Ctrl-Z
      {"one\r\nno line end", false, 5, 1},     // the buffer's end
      {"*first\r\n", false, 0, 0},
  };
  std::array<bool, 256> stopsAt{};
  stopsAt['*'] = true;
  stopsAt[' '] = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFile("lines.txt", c.bytes);
    OpenTextInput("lines.txt", 1);
    TextLineReader reader(1);
    ASSERT_FALSE(reader.AtEnd());
    int lines = -1;
    std::string_view taken = reader.TakePlainLines(stopsAt, c.trailingBlankStops, lines);
    EXPECT_EQ(c.bytes.substr(0, c.taken), taken);
    EXPECT_EQ(c.lines, lines);
    EXPECT_EQ(c.lines, reader.LinesRead());
    // The rest reads as it would have without the lines taken.
    std::vector<std::string> rest;
    std::vector<std::string> expected;
    Text spill;
    while (!reader.AtEnd()) rest.emplace_back(reader.ReadView(spill));
    CloseFile(1);
    WriteFile("lines.txt", c.bytes.substr(c.taken));
    OpenTextInput("lines.txt", 1);
    while (!AtEndOfText(1)) expected.emplace_back(ReadTextLineView(1, spill));
    CloseFile(1);
    EXPECT_EQ(expected, rest);
  }
}

// The lines taken 64 bytes a step are those taken one line after another, whatever
// stops them and wherever it falls in a step or the read buffer: a stop byte first,
// an empty line (also first in the file), a trailing blank, a tab, NUL, a lone LF or CR, Ctrl-Z, a
// line too long to be a text, the last line without its end.
TEST_F(FilesTest, TakePlainLinesTakesTheSameLinesAStepAtATimeAsOneByOne) {
  // What every fifth line holds before and after its letters.
  const std::pair<std::string, std::string> oddities[] = {
      {"*", ""},   {" ", ""},        {"", " "},  {"tab\t", ""},  {"", "\t"}, {"nul\0"s, ""},
      {"", "\0"s}, {"in\nside", ""}, {"", "\n"}, {"bare\r", ""}, {"", "\r"}, {"esc\x1b[1m", ""}};
  std::string bytes;
  for (int line = 0; line < 800; ++line) {
    std::string text(static_cast<std::size_t>(line * 7 % 131), static_cast<char>('a' + line % 26));
    if (line % 5 == 0) {
      const auto& [before, after] = oddities[line / 5 % std::size(oddities)];
      text = before + text + after;
    }
    bytes += text + "\r\n";
    if (line == 300) bytes += std::string(kMaxTextLength, 'l') + "\r\n";
  }
  std::array<bool, 256> stopsAt{};
  stopsAt['*'] = true;
  stopsAt[' '] = true;
  int linesRead = 0;
  auto transcript = [&](bool oneByOne, bool trailingBlankStops, bool emptyLineStops) {
    TakePlainLinesOneByOneForTest(oneByOne);
    OpenTextInput("lines.txt", 1);
    TextLineReader reader(1);
    std::vector<std::string> taken;
    Text spill;
    while (!reader.AtEnd()) {
      int lines = 0;
      taken.emplace_back(reader.TakePlainLines(stopsAt, trailingBlankStops, lines, emptyLineStops));
      taken.push_back(std::to_string(lines) + " to line " + std::to_string(reader.LinesRead()));
      if (reader.AtEnd()) break;
      std::string_view line;
      if (int error = testing::ErrorOf([&] { line = reader.ReadView(spill); }); error != 0) {
        taken.push_back("error " + std::to_string(error));
        break;
      }
      taken.emplace_back(line);
    }
    linesRead = reader.LinesRead();
    CloseFile(1);
    TakePlainLinesOneByOneForTest(false);
    return taken;
  };
  // The file as the lines above with what stands before and after them.
  const struct {
    std::string before;
    std::string after;
    int lines;  // at least read
  } files[] = {
      {"", "no line end", 801},
      {"\r\n", "ctrl-z\x1a\r\nbehind\r\n", 802},
      {std::string(kMaxTextLength + 1, 'l') + "\r\n", "", 0},  // too long for a text
  };
  const struct {
    bool trailingBlank;
    bool emptyLine;
  } stops[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const auto& file : files) {
    for (std::size_t readSize : {std::size_t{0}, std::size_t{100}, std::size_t{4099}}) {
      WriteFile("lines.txt", file.before + bytes + file.after);
      LimitTextReadsForTest([readSize] { return readSize; });
      for (const auto& stop : stops) {
        SCOPED_TRACE(std::to_string(readSize) + (stop.trailingBlank ? ", trailing blank" : "") +
                     (stop.emptyLine ? ", empty line" : "") + ", " + file.after +
                     std::to_string(file.before.size()));
        const std::vector<std::string> oneByOne =
            transcript(true, stop.trailingBlank, stop.emptyLine);
        EXPECT_GE(linesRead, file.lines);
        EXPECT_EQ(oneByOne, transcript(false, stop.trailingBlank, stop.emptyLine));
      }
    }
  }
  LimitTextReadsForTest(nullptr);
}

TEST(TrimRightViewTest, DropsLongRunsOfBlanks) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {std::string(90, ' '), ""},
      {"x" + std::string(89, ' '), "x"},
      {"abcdefgh" + std::string(16, ' '), "abcdefgh"},
      {"a b" + std::string(7, ' ') + "\t" + std::string(9, ' '), "a b       \t"},
      {" lead", " lead"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.trimmed, TrimRightView(c.text)) << c.text;
}

// A line seen where it stands in the read buffer, and the lines taken with it, lie at
// the file offset the reader gives for their first byte, wherever the reads end: the
// bytes there are the line's.
TEST_F(FilesTest, TheFileOffsetOfAViewIsWhereItsBytesStandInTheFile) {
  const std::string bytes = "first\r\nsecond line\r\nthird\r\nbare\rcr\r\nnul\0x\r\nlast\r\n"s;
  std::array<bool, 256> stopsAt{};
  for (std::size_t size : {0, 7, 16, 23}) {
    SCOPED_TRACE(size);
    LimitTextReadsForTest([size] { return size; });
    WriteFile("lines.txt", bytes);
    OpenTextInput("lines.txt", 1);
    TextLineReader reader(1);
    Text spill;
    int inPlace = 0;
    for (bool take = false; !reader.AtEnd(); take = !take) {
      int lines = 0;
      std::string_view line =
          take ? reader.TakePlainLines(stopsAt, false, lines) : reader.ReadView(spill);
      if (line.empty() || line.data() == spill.data()) continue;
      ++inPlace;
      auto offset = static_cast<std::size_t>(reader.FileOffsetOf(line.data()));
      EXPECT_EQ(bytes.substr(offset, line.size()), line);
      // The line ends where the next read begins, its line end between.
      EXPECT_LE(offset + line.size(), static_cast<std::size_t>(TextReadOffset(1)));
    }
    CloseFile(1);
    EXPECT_GT(inPlace, 0);
  }
  LimitTextReadsForTest(nullptr);
}

}  // namespace
}  // namespace heraldn
