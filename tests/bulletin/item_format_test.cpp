/*
 * Compares whole news items, as the ANSI and the plain format write them, with bytes put together
 * from the markup functions. Record fills an item with body lines and Put renders it into a
 * buffer. The expected item is the head of an item without body lines, then the body built line by
 * line, then the closing, so only the body is worked out anew.
 */
#include "bulletin/item_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bulletin/ansi_colour.h"
#include "bulletin/markup.h"
#include "support/text/text.h"

namespace heraldn {
namespace {

SettingsRecord Settings() {
  SettingsRecord settings;
  settings.pauseCode.Store("|PA");
  settings.clearScreen.Set(0);
  settings.background.Set(1);
  settings.boxType.Set(2);
  settings.boxColor.Set(134);
  settings.headerColor.Set(133);
  settings.mainTextColor.Set(7);
  return settings;
}

NewsItemRecord Record(const std::vector<std::string>& lines) {
  NewsItemRecord record;
  record.Clear();
  record.itemNumber.Set(1);
  record.headline.Store("Headline");
  record.dateLine.Store("Posted today");
  for (std::size_t i = 0; i < lines.size(); ++i) record.bodyLines[i].Store(lines[i]);
  record.lineCount.Set(static_cast<std::int16_t>(lines.size()));
  return record;
}

// MaxItemBytes is an upper bound for the buffer; the format returns the end of what it wrote, and
// the string is cut there. The slots reported in unnamed are of no interest here.
std::string Put(const ItemFormat& format, const NewsItemRecord& record) {
  std::string bytes(format.MaxItemBytes(record.StoredLineCount()), '\0');
  std::vector<int> unnamed;
  char* end = format.Put(bytes.data(), record, unnamed);
  bytes.resize(static_cast<std::size_t>(end - bytes.data()));
  return bytes;
}

// Body lines against the rule line by line: the slot without its trailing blanks,
// its markup converted after the main text colour (ANSI) or dropped (plain), then
// blank CR LF; they stand between the item's header and its two closing lines.
TEST(ItemFormatTest, BodyLinesFollowTheMarkupRuleLineByLine) {
  const SettingsRecord settings = Settings();
  const std::unique_ptr<ItemFormat> ansi = AnsiItemFormat(settings);
  const std::unique_ptr<ItemFormat> plain = PlainItemFormat(settings);
  const Text ansiClosing = AnsiItemClosing(settings, true);
  Text plainClosing = ansiClosing;
  plainClosing.erase(3, AnsiColorSequence(137).size());

  std::mt19937 random(11);
  const std::string words[] = {"news", "{14}", "{**}", "{99}", "{1", "}", " ", "   ", "\xb0", "{"};
  std::vector<std::string> lines = {"",
                                    "   ",
                                    std::string(90, 'x'),
                                    std::string(89, 'y') + "{",
                                    "{12}" + std::string(86, 'z'),
                                    std::string(88, ' ') + "{}"};
  // With the 6 edge cases above, 29 lines make 35. The length limit is drawn anew on each pass,
  // and a line can grow past 90 characters, which may cut a markup in two. The fixed seed gives
  // the same lines on every run.
  for (int i = 0; i < 29; ++i) {
    std::string line;
    while (line.size() < random() % 100) line += words[random() % std::size(words)];
    lines.push_back(line);
  }
  const std::string ansiHead = Put(*ansi, Record({}));
  const std::string plainHead = Put(*plain, Record({}));
  std::string ansiBody;
  std::string plainBody;
  const Text mainColour = AnsiColorSequence(7);
  // Blanks are trimmed before the markup is handled, so a line of three blanks leaves just the
  // main colour and the blank CR LF in the ANSI body.
  for (const std::string& line : lines) {
    std::string slot = line.substr(0, 90);
    ansiBody += mainColour + ConvertColourMarkup(TrimRightView(slot), 7) + " \r\n";
    plainBody += RemoveColourMarkup(TrimRightView(slot)) + " \r\n";
  }
  // Record stores one slot per line without checking the number itself, so the count is pinned
  // before it is called.
  ASSERT_EQ(35U, lines.size());
  const NewsItemRecord record = Record(lines);
  EXPECT_EQ(ansiHead.substr(0, ansiHead.size() - ansiClosing.size()) + ansiBody + ansiClosing,
            Put(*ansi, record));
  EXPECT_EQ(plainHead.substr(0, plainHead.size() - plainClosing.size()) + plainBody + plainClosing,
            Put(*plain, record));
}

}  // namespace
}  // namespace heraldn
