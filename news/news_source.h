// The syntax of news.txt and its reading into news.dat. An item is three header
// lines taken as they stand, then body lines up to the separator line: a line that,
// trimmed of blanks, equals the separator text (with an empty separator text, every
// empty or all-blank line).
#pragma once

#include "support/text.h"

namespace heraldn {

bool IsSeparatorLine(std::string_view line, const Text& separator);

struct NewsItemHeader {
  Text dateLine;    // first header line, as read
  Text expiryLine;  // second header line, the expiry date text
  Text headline;    // third header line
};

// Reads the items of an open news file one at a time. The end of the file is
// tested only before an item; inside one it stops the run with error 62.
class NewsItemReader {
 public:
  NewsItemReader(int fileNumber, Text separator);

  bool AtEnd() const;
  NewsItemHeader ReadHeader();
  // The next body line of the item, or false when the separator line (consumed)
  // ends the item.
  bool ReadBodyLine(Text& line);

 private:
  int fileNumber_;
  Text separator_;
};

// news.txt missing: prints "There is not any news to post!" and leaves news.dat.
// Otherwise news.dat is rebuilt with one record per item; an item keeps its first
// 35 body lines.
void ReadNewsSource(const Text& separator);

}  // namespace heraldn
