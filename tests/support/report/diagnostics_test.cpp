/*
 * Checks how diagnostics become text: bytes are escaped, a finding is put together from severity,
 * file, line and message, and repeated warnings are condensed. Warn gathers by kind and file until
 * WriteWarnings closes the round. The sink and the quiet setting are shared by the whole process,
 * so a test that changes them must put them back.
 */
#include "support/report/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "support/report/run_error.h"

namespace heraldn {
namespace {

TEST(DiagnosticsTest, BytesOutsidePrintableAsciiAreEscaped) {
  EXPECT_EQ("plain text ~", EscapeBytes("plain text ~"));
  // The length is given because the text holds a NUL, which would otherwise end it after three
  // bytes.
  EXPECT_EQ("\\x1a\\x0d\\x0a\\x00", EscapeBytes(std::string("\x1a\r\n\0", 4)));
  EXPECT_EQ("caf\\xc3\\xa9 \\x7f", EscapeBytes("caf\xc3\xa9 \x7f"));
  EXPECT_EQ("\"a\\x09b\"", Quoted("a\tb"));
  // Names beside code page 437 text keep their high bytes; only control bytes go.
  EXPECT_EQ("B\\x0a\x82\xcd \x7f.ANS", EscapeControlBytes("B\n\x82\xcd \x7f.ANS"));
}

TEST(DiagnosticsTest, FindingsInTheFormCompilersUse) {
  struct Case {
    Finding finding;
    bool errorWord;
    const char* text;
  };
  const Case cases[] = {
      {{Severity::kError, "news.txt", 31, "item 7: bad"}, false, "news.txt:31: item 7: bad"},
      {{Severity::kError, "news.txt", 31, "item 7: bad"}, true, "news.txt:31: error: item 7: bad"},
      {{Severity::kError, "heraldn.cfg", 0, "not found"}, false, "heraldn.cfg: not found"},
      {{Severity::kError, "", 0, "Overflow"}, false, "Overflow"},
      {{Severity::kWarning, "heraldn.cfg", 4, "typo"}, false, "heraldn.cfg:4: warning: typo"},
      {{Severity::kWarning, "", 0, "odd"}, false, "warning: odd"},
      {{Severity::kNote, "", 0, "waiting"}, false, "note: waiting"},
      {{Severity::kError, "a\x01.txt", 2, "x"}, false, "a\\x01.txt:2: x"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, FindingText(c.finding, c.errorWord));
}

TEST(DiagnosticsTest, LaterWarningsOfAKindAreCountedInOneLine) {
  std::string written;
  SendDiagnosticsForTest([&written](std::string_view text) { written += text; });
  // Three warnings share a kind and the file news.txt: the first is written in full and the other
  // two become "2 more". News.old is another file, so its warning starts a count of its own.
  Warn("long", "news.txt", 12, "item 3 has 40 body lines", "items with more than 35 body lines");
  Warn("long", "news.txt", 50, "item 9 has 36 body lines", "items with more than 35 body lines");
  Warn("long", "news.txt", 90, "item 12 has 37 body lines", "items with more than 35 body lines");
  Warn("long", "News.old", 5, "item 1 has 36 body lines", "items with more than 35 body lines");
  WriteWarnings();
  EXPECT_EQ(
      "heraldn: news.txt:12: warning: item 3 has 40 body lines\n"
      "heraldn: news.txt: warning: 2 more items with more than 35 body lines\n"
      "heraldn: News.old:5: warning: item 1 has 36 body lines\n",
      written);
  written.clear();
  WriteWarnings();  // written once only
  EXPECT_EQ("", written);

  SetQuietDiagnostics(true);
  Warn("long", "news.txt", 12, "quiet", "more");
  Note("quiet");
  WriteWarnings();
  SetQuietDiagnostics(false);
  EXPECT_EQ("", written);
  // The sink refers to the local string written, so it must be taken out before this function
  // returns.
  SendDiagnosticsForTest(nullptr);
}

TEST(DiagnosticsTest, AnErrorWithoutAMessageGivesItsOwnText) {
  EXPECT_EQ("Overflow", FindingText(ErrorFinding(RunError(kOverflow, {}, "a.cpp", 1))));
  // With an empty message, the system error number 28 supplies the text after the file name;
  // without one, as above, the run error's own text is used.
  EXPECT_EQ("BULL.ANS: No space left on device",
            FindingText(ErrorFinding(RunError(kDiskFull, {"BULL.ANS", 0, 28, ""}, "a.cpp", 1))));
}

}  // namespace
}  // namespace heraldn
