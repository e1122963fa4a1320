// A new item: its written syntax, its place in news.txt's bytes, and what in it the
// item reader would misread or cut.
#include "news/new_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heraldn {
namespace {

// The only case that uses this item ends it with "END": the body line "end" differs from that in
// case alone, and the empty line would match only an empty separator, so neither counts as a
// problem.
const NewsItemLines kItem{"Posted today", "12/31/2078", "News", {"  indented", "", "end"}};

TEST(NewItemTest, WrittenInTheFormOfEveryItemWriter) {
  const NewsItemLines given{
      "  Posted today ", "12/31/2078  ", " News", {"  indented  ", "  ", "end"}};
  const NewsItemLines written = WrittenLines(given);
  // Header lines lose the blanks at both ends, body lines only those behind the text: "  indented
  // " keeps its indent, and a line of blanks becomes an empty one.
  EXPECT_EQ("Posted today\r\n12/31/2078\r\nNews\r\n  indented\r\n\r\nend\r\nEND\r\n",
            ItemText(written, "END"));
  // Untrimmed lines give the same bytes as trimmed ones, so a caller may pass either.
  EXPECT_EQ(ItemText(given, "END"), ItemText(written, "END"));
  // With no body and an empty separator, the empty line after the headline is the separator
  // itself.
  EXPECT_EQ("d\r\ne\r\nh\r\n\r\n", ItemText({"d", "e", "h", {}}, ""));
}

TEST(NewItemTest, InsertedAfterTheLastItemOrFirstLeavingEveryOtherByte) {
  const std::string item = "NEW\r\n";
  struct Case {
    const char* name;
    std::string news;
    bool first;
    std::string after;
  };
  // The item goes in before the first Ctrl-Z, or at the end if there is none, and only what the
  // last line lacks of its CR LF is added: a final CR gets just an LF, while a final LF alone gets
  // a whole CR LF. Inserting first adds no line end anywhere.
  const std::vector<Case> cases = {
      {"empty", "", false, "NEW\r\n"},
      {"ends in CR LF", "a\r\n***\r\n", false, "a\r\n***\r\nNEW\r\n"},
      {"last line without its end", "a\r\n  ***  ", false, "a\r\n  ***  \r\nNEW\r\n"},
      {"last line ends in CR alone", "a\r***\r", false, "a\r***\r\nNEW\r\n"},
      {"last line ends in LF alone", "***\n", false, "***\n\r\nNEW\r\n"},
      {"trailing Ctrl-Z", "***\r\n\x1a", false, "***\r\nNEW\r\n\x1a"},
      {"bytes behind a stray Ctrl-Z", "***\r\n\x1aold\r\n***\r\n", false,
       "***\r\nNEW\r\n\x1aold\r\n***\r\n"},
      {"Ctrl-Z after a line without its end", "***\x1a", false, "***\r\nNEW\r\n\x1a"},
      {"first", "a \r\n***\x1a", true, "NEW\r\na \r\n***\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.after, WithItemInserted(c.news, item, c.first));
  }
}

TEST(NewItemTest, ProblemsAreWhatTheReaderWouldTakeOtherwise) {
  struct Case {
    const char* name;
    NewsItemLines item;
    Text separator;
    std::vector<std::string> problems;
  };
  // Each text is one character over the width its name gives, the shortest length that is
  // reported.
  const std::string long20(21, 'd');
  const std::string long80(81, 'h');
  const std::string long90(91, 'b');
  // The problems are compared as a whole list, so their order counts too: date line, headline,
  // then body lines numbered from 1.
  const std::vector<Case> cases = {
      {"fits", kItem, "END", {}},
      {"widths",
       {long20, "12/31/2078", long80, {long90}},
       "***",
       {"the date line is 21 characters long; its field keeps 20",
        "the headline is 81 characters long; its field keeps 80",
        "body line 1 is 91 characters long; a body line keeps 90"}},
      {"separator after trimming",
       {"d", "e", "h", {"  ***  ", "****", "*** more"}},
       "***",
       {"body line 1 \"  ***  \" would be read as the separator line \"***\" and end the item "
        "there"}},
      {"empty line with an empty separator",
       {"d", "e", "h", {"text", "   "}},
       "",
       {"body line 2 \"   \" would be read as the separator line (an empty line) and end the "
        "item there"}},
      {"bytes that break a line",
       {"d\r",
        "e",
        "h",
        {"a\x1a"
         "b",
         Text("nul\0", 4)}},
       "***",
       {"the date line holds a CR, which would end the line there",
        "body line 1 holds a Ctrl-Z, which ends news.txt for every reader there",
        "body line 2 holds a NUL byte, which the reader drops"}},
      {"36 body lines",
       {"d", "e", "h", std::vector<Text>(36, "x")},
       "***",
       {"the body has 36 lines; an item keeps 35, so the bulletins drop 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.problems, ItemSyntaxProblems(c.item, c.separator));
  }
}

}  // namespace
}  // namespace heraldn
