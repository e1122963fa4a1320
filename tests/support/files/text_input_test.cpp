#include "support/files/text_input.h"
#include "support/files/file_table.h"

#include <sys/stat.h>
#include <cstddef>
#include <string>
#include <vector>

#include "support/report/run_error.h"
#include "tests/error_of.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;
using testing::FilesTest;

constexpr char kZ = kCtrlZ;

struct LinesCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(FilesTest, ReadTextLineEndsLinesAtCarriageReturns) {
  const LinesCase cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a\nb\n"}},
      {"a\r\r\n", {"a", ""}},
      {"a\n\rb\r\n", {"a\n\rb"}},
      {"a\0b\r\n"s, {"ab"}},
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"", {}},
      {"a\rb\r", {"a", "b"}},
      // A bare LF after a CR LF line end begins the next line.
      {"a\r\n\nb\r\n", {"a", "\nb"}},
      {"a\r\n\n\rb\r\n", {"a", "\n\rb"}},
      {"a\n\n\rb\r\n", {"a\n\n\rb"}},
      // Only the CR directly after an LF is ordinary; the next one ends the line.
      {"a\n\r\rb", {"a\n\r", "b"}},
      {"a\nx\rb", {"a\nx", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"\r", {""}},
      {"\n", {"\n"}},
      {"\r\r", {"", ""}},
      {"\r\n\r", {"", ""}},
      {"a\r\x1a", {"a"}},
      {"a\x1a"
       "b\r\n",
       {"a"}},
      {"\x1a"
       "abc",
       {}},
      {"\0\0\0"s, {""}},
      {"\0\r\n\0"s, {"", ""}},
      {"  a \t\r\n", {"  a \t"}},
      {"\xCD\xB3\xFF\r\n", {"\xCD\xB3\xFF"}},
      // A dropped NUL still stands between an LF and a CR, which then ends the line.
      {"a\n\0\rb"s, {"a\n", "b"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(c.lines, AllLines(c.bytes)) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(FilesTest, EmptyFileIsAtItsEndAtOnce) {
  WriteFile("empty.txt", "");
  OpenTextInput("empty.txt", 1);
  EXPECT_TRUE(AtEndOfText(1));
  EXPECT_EQ(kInputPastEndOfFile, ErrorOf([] { ReadTextLine(1); }));
  EXPECT_STREQ("Input past end of file", ErrorMessage(kInputPastEndOfFile));
}

TEST_F(FilesTest, EndOfTextAfterTheLastLine) {
  for (const char* bytes : {"a\r\n", "a\r\n\x1a", "a\r\n\x1a\r\n", "a"}) {
    WriteFile("end.txt", bytes);
    OpenTextInput("end.txt", 1);
    EXPECT_FALSE(AtEndOfText(1));
    EXPECT_EQ("a", ReadTextLine(1));
    EXPECT_TRUE(AtEndOfText(1)) << ::testing::PrintToString(bytes);
    CloseFile(1);
  }
}

TEST_F(FilesTest, LinesUpTo32767BytesAndNoLonger) {
  EXPECT_EQ(std::vector<std::string>{std::string(32767, 'x')},
            AllLines(std::string(32767, 'x') + "\r\n"));
  // Dropped NULs do not count towards the length.
  EXPECT_EQ(std::vector<std::string>{"a"}, AllLines(std::string(40000, '\0') + "a\r\n"));
  WriteFile("long.txt", std::string(32768, 'x') + "\r\n");
  OpenTextInput("long.txt", 1);
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { ReadTextLine(1); }));
}

TEST_F(FilesTest, LineEndsAcrossTheReadBuffer) {
  // The CR LF, the LF after an LF and a Ctrl-Z each fall on both sides of a 64 KiB
  // boundary of the file.
  std::string head = std::string(32000, 'y') + "\r\n" + std::string(32000, 'y') + "\r\n";
  std::string fill(65535 - head.size(), 'z');
  EXPECT_EQ((std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill, "w"}),
            AllLines(head + fill + "\r\nw"));
  EXPECT_EQ(
      (std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill + "\n\rw"}),
      AllLines(head + fill + "\n\rw"));
  EXPECT_EQ((std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill}),
            AllLines(head + fill +
                     "\r\x1a"
                     "w\r\n"));
}

TEST_F(FilesTest, LineEndsAcrossShortReads) {
  // Reads of one and two bytes put every CR LF, LF CR and Ctrl-Z across a refill.
  const LinesCase cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\rb\r\n", {"a\n\rb"}},
      {"a\r\r\n", {"a", ""}},
      {"a\n\0\rb"s, {"a\n", "b"}},
      {"a\r\x1a"
       "b",
       {"a"}},
  };
  for (std::size_t size : {1, 2}) {
    LimitTextReadsForTest([size] { return size; });
    for (const LinesCase& c : cases) {
      EXPECT_EQ(c.lines, AllLines(c.bytes)) << size << ::testing::PrintToString(c.bytes);
    }
  }
  LimitTextReadsForTest(nullptr);
}

TEST_F(FilesTest, LinesCountAsTheyAreReadAndACtrlZKnowsItsLine) {
  struct Case {
    std::string bytes;
    int lines;           // lines in the file by the line rule
    int ctrlZLine;       // the line a Ctrl-Z stands in, 0 for none
    std::int64_t ctrlZ;  // its offset, -1 for none
  };
  const Case cases[] = {
      {"a\r\nb\r\nc", 3, 0, -1},
      {"a\nb\nc\n", 1, 0, -1},     // LF alone: one line
      {"a\r\n\nb\r\n", 2, 0, -1},  // a lone LF joins the next line
      {"a\r\rb", 3, 0, -1},        // lone CRs end lines too
      {"a\r\n\x1a"
       "b\r\n",
       1, 2, 3},  // the Ctrl-Z begins line 2
      {"a\r\nb\x1a"
       "c\r\n",
       2, 2, 4},  // the Ctrl-Z ends line 2 inside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteFile("lines.txt", c.bytes);
    OpenTextInput("lines.txt", 1);
    while (!AtEndOfText(1)) ReadTextLine(1);
    EXPECT_EQ(c.lines, TextLinesRead(1));
    EXPECT_EQ(c.ctrlZLine, TextCtrlZLine(1));
    EXPECT_EQ(c.ctrlZ, TextCtrlZOffset(1));
    CloseFile(1);
  }
}

TEST_F(FilesTest, OpenTextInputFailures) {
  mkdir(PathOf("folder").c_str(), 0755);
  WriteFile("plain.txt", "x");
  EXPECT_EQ(kFileNotFound, ErrorOf([] { OpenTextInput("heraldn.cfg", 1); }));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenTextInput("nowhere/heraldn.cfg", 1); }));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenTextInput("plain.txt/heraldn.cfg", 1); }));
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { OpenTextInput("folder", 1); }));
  EXPECT_EQ(1, AvailableFileNumber());  // a failed open keeps no number
}

}  // namespace
}  // namespace heraldn
