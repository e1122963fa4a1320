/*
 * Checks the text of one item in both directions. Each case is appended to a string and compared
 * byte for byte with the expected text, then that expected text is written to news.txt and read
 * with the item reader. What the reader returns must equal the given texts as WrittenHeader and
 * WrittenBodyLine convert them.
 */
#include "news/news_item_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/news_source.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "tests/board_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;
using testing::CrLfLines;

class NewsItemTextTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }
};

// An item given as its texts goes into news.txt in the form the maintenance writes,
// and reads back as that item.
TEST_F(NewsItemTextTest, AnItemGivenAsItsTextsIsWrittenInTheFormTheReaderReads) {
  struct Case {
    const char* name;
    ItemHeaderTexts header;
    std::vector<std::string_view> body;
    Text separator;
    std::string written;
  };
  // In the last case trimming comes first: "d\n " becomes "d\n", whose final LF then gets a NUL
  // before the CR LF. The s suffix keeps the expected text whole, since a plain literal would end
  // at its first NUL.
  const std::vector<Case> cases = {
      {"blanks trimmed",
       {"  1 Jan 2026 ", " 31 Dec 2078", "  Head line  "},
       {"  indented  ", "tab\t ", "   "},
       "***",
       CrLfLines({"1 Jan 2026", "31 Dec 2078", "Head line", "  indented", "tab\t", "", "***"})},
      {"no body lines", {"d", "e", "h"}, {}, "END", CrLfLines({"d", "e", "h", "END"})},
      {"an empty separator text ends it with an empty line",
       {"d", "e", "h"},
       {"body"},
       "",
       CrLfLines({"d", "e", "h", "body", ""})},
      {"lines ending in an LF, which a NUL keeps from the CR",
       {"d\n ", "e", " h\n"},
       {"body\n  ", "\n", "next"},
       "***",
       "d\n\0\r\ne\r\nh\n\0\r\nbody\n\0\r\n\n\0\r\nnext\r\n***\r\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text already there must stay in front of the item.
    Text text = "before\r\n";
    AppendItemText(text, c.header, c.body, c.separator);
    EXPECT_EQ("before\r\n" + c.written, text);

    WriteFile("news.txt", c.written);
    int source = AvailableFileNumber();
    OpenTextInput("news.txt", source);
    NewsItemReader reader(source, c.separator);
    const NewsItemHeader& header = reader.ReadHeader();
    const ItemHeaderTexts written = WrittenHeader(c.header);
    EXPECT_EQ(written.dateLine, header.dateLine);
    EXPECT_EQ(written.expiryLine, header.expiryLine);
    EXPECT_EQ(written.headline, header.headline);
    Text line;
    for (std::string_view given : c.body) {
      // A separator met too early stops the test here, before a stale line is compared.
      ASSERT_TRUE(reader.ReadBodyLine(line));
      EXPECT_EQ(WrittenBodyLine(given), line);
    }
    // This read takes the separator line, so nothing may be left after it.
    EXPECT_FALSE(reader.ReadBodyLine(line));
    EXPECT_TRUE(reader.AtEnd());
    CloseFile(source);
  }
}

}  // namespace
}  // namespace heraldn
