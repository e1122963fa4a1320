/*
 * Renders an item given as separate lines, tests those lines, and places the finished text among
 * the bytes of a news file, all in memory. The steps do not call one another: ItemText writes even
 * an item that ItemSyntaxProblems has messages for, so a caller that wants to refuse such an item
 * has to ask first.
 */
#include "news/new_item.h"

#include <algorithm>

#include "news/news_item_record.h"
#include "news/news_item_text.h"
#include "news/news_source.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

// The byte inside a line that the line rule would not keep there, named; empty when
// the line holds none.
std::string BreakingByte(std::string_view line) {
  // The search stops at the first such byte, so a line holding both a NUL and a later line feed is
  // reported for the NUL alone.
  for (char byte : line) {
    switch (byte) {
      case '\r': return "a CR, which would end the line there";
      case '\n': return "a line feed";
      case '\0': return "a NUL byte, which the reader drops";
      case kCtrlZ: return "a Ctrl-Z, which ends news.txt for every reader there";
      default: break;
    }
  }
  return {};
}

}  // namespace

NewsItemLines WrittenLines(const NewsItemLines& item) {
  NewsItemLines written{Text(WrittenHeaderLine(item.dateLine)),
                        Text(WrittenHeaderLine(item.expiryLine)),
                        Text(WrittenHeaderLine(item.headline)),
                        {}};
  for (const Text& line : item.body) written.body.emplace_back(WrittenBodyLine(line));
  return written;
}

Text ItemText(const NewsItemLines& item, const Text& separator) {
  // These views borrow from item.body, which outlives the call that reads them.
  std::vector<std::string_view> body(item.body.begin(), item.body.end());
  Text text;
  AppendItemText(text, {item.dateLine, item.expiryLine, item.headline}, body, separator);
  return text;
}

Text WithItemInserted(std::string_view news, std::string_view itemText, bool first) {
  // In front of everything no old line end needs completing, and no Ctrl-Z can come before the
  // item. itemText has to bring its own last line end, or the first old line would run on from it.
  if (first) return Text(itemText) + Text(news);
  // Without a Ctrl-Z find gives npos, which min turns into the size; the remainder added at the
  // end is then empty.
  std::size_t end = std::min(news.find(kCtrlZ), news.size());
  std::string_view data = news.substr(0, end);
  Text bytes(data);
  // A lone CR already ends the line, so only its LF is added; a whole CR LF here would leave an
  // empty line before the item.
  if (!data.empty() && data.back() == '\r') {
    bytes += '\n';
  } else if (!data.empty() && (data.size() < 2 || data.substr(data.size() - 2) != kItemLineEnd)) {
    bytes += kItemLineEnd;
  }
  bytes += itemText;
  bytes += news.substr(end);
  return bytes;
}

std::vector<std::string> ItemSyntaxProblems(const NewsItemLines& item, const Text& separator) {
  std::vector<std::string> problems;
  struct Header {
    const char* name;
    const Text& text;
    int width;
  };
  // Sizes count blanks too: a date line of 20 letters and one trailing blank is reported as 21,
  // unless the item went through WrittenLines first. A line exactly as long as its field passes.
  for (const Header& header : {Header{"date line", item.dateLine, FixedField<20>::kWidth},
                               Header{"expiry line", item.expiryLine, FixedField<20>::kWidth},
                               Header{"headline", item.headline, FixedField<80>::kWidth}}) {
    if (header.text.size() > static_cast<std::size_t>(header.width)) {
      problems.push_back("the " + std::string(header.name) + " is " +
                         std::to_string(header.text.size()) + " characters long; its field keeps " +
                         std::to_string(header.width));
    }
    if (std::string byte = BreakingByte(header.text); !byte.empty()) {
      problems.push_back("the " + std::string(header.name) + " holds " + byte);
    }
  }
  // With 37 lines the message says that 2 are dropped. The surplus lines are still tested below,
  // because one of them could end the item early as well.
  if (item.body.size() > static_cast<std::size_t>(kBodySlots)) {
    problems.push_back("the body has " + std::to_string(item.body.size()) +
                       " lines; an item keeps " + std::to_string(kBodySlots) +
                       ", so the bulletins drop " +
                       std::to_string(item.body.size() - static_cast<std::size_t>(kBodySlots)));
  }
  for (std::size_t index = 0; index < item.body.size(); ++index) {
    const Text& line = item.body[index];
    std::string name = "body line " + std::to_string(index + 1);
    if (line.size() > static_cast<std::size_t>(FixedField<90>::kWidth)) {
      problems.push_back(name + " is " + std::to_string(line.size()) +
                         " characters long; a body line keeps " +
                         std::to_string(FixedField<90>::kWidth));
    }
    // The comparison trims the line first, so blanks around the separator do not hide it, and with
    // an empty separator a line of blanks alone counts.
    if (IsSeparatorLine(line, separator)) {
      problems.push_back(name + " " + Quoted(line) + " would be read as the separator line " +
                         SeparatorDescription(separator) + " and end the item there");
    }
    if (std::string byte = BreakingByte(line); !byte.empty()) {
      problems.push_back(name.append(" holds ").append(byte));
    }
  }
  return problems;
}

}  // namespace heraldn
