// One item judged as tonight's run would take it, with the run's own rules: what
// would stop the run, and what the bulletins would cut or show otherwise than
// written. Both --add and --edit check with it.
#pragma once

#include <string>
#include <vector>

#include "news/new_item.h"

namespace heraldn {

// An ANSI caller's screen of 24 rows holds an item's background line, its box, the
// blank lines around the body and the pause line beside this many body lines.
inline constexpr int kBodyLinesOnAScreen = 24 - 7;

struct ItemVerdict {
  std::vector<std::string> errors;    // each would stop the run
  std::vector<std::string> warnings;  // each would cut or change what the bulletins show
};

// The item as item number of news.txt, its expiry aside.
ItemVerdict JudgeItem(const NewsItemLines& item, int number, const Text& separator);
// Its expiry: with the maintenance on, one that is no date stops the run; with it off
// the item merely never expires.
void JudgeExpiry(ItemVerdict& verdict, const NewsItemLines& item, int number, bool maintenance,
                 int currentYear);

// The number of body lines the bulletins show, and whether a caller must scroll
// back for the first of them before the pause.
std::string BodyLinesNote(int bodyLines);

}  // namespace heraldn
