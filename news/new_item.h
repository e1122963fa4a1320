// A news item written from outside news.txt (by --add, or read back from an edit):
// its lines, its place in the file, and what in them the item reader would misread
// or cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/text/text.h"

namespace heraldn {

struct NewsItemLines {
  Text dateLine;
  Text expiryLine;
  Text headline;
  std::vector<Text> body;
};

// The lines as news.txt holds them once written (WriteItemText's form).
NewsItemLines WrittenLines(const NewsItemLines& item);
// The item in news.txt's syntax, written by the form every writer of items uses.
Text ItemText(const NewsItemLines& item, const Text& separator);

// The bytes of a news file with the item's text added: first, or after the last
// item, before the first Ctrl-Z (which ends the data for every reader) and whatever
// stands behind it. A last line without its line end gets CR LF first; every other
// byte stays as it was.
Text WithItemInserted(std::string_view news, std::string_view itemText, bool first);

// What the item reader would take otherwise than written, one message each: a header
// line longer than its field, more than 35 body lines or one longer than 90, a body
// line that is the separator line (with an empty separator: an empty line), a CR, LF,
// NUL or Ctrl-Z inside a line. None when the item reads back as it stands.
std::vector<std::string> ItemSyntaxProblems(const NewsItemLines& item, const Text& separator);

}  // namespace heraldn
