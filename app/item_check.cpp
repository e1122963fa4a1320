/*
 * Judges a single item from its lines, before or apart from any reading of news.txt. JudgeItem
 * starts a fresh verdict and JudgeExpiry appends to one, so JudgeItem comes first where both are
 * used. Syntax is judged on the lines as given, the header box and the colours on the record made
 * from them.
 */
#include "app/item_check.h"

#include "bulletin/bulletin_writer.h"
#include "bulletin/markup.h"
#include "maintenance/date_values.h"
#include "maintenance/expiry.h"
#include "news/news_item_record.h"

namespace heraldn {

namespace {

// The item as the import stores it: the record the bulletin writers read.
NewsItemRecord RecordOf(const NewsItemLines& item, int number) {
  NewsItemRecord record;
  record.Clear();
  record.itemNumber.Set(static_cast<std::int16_t>(number));
  record.dateLine.Store(item.dateLine);
  record.expiryDate.Store(item.expiryLine);
  record.headline.Store(item.headline);
  int stored = 0;
  for (const Text& line : item.body) {
    // Lines beyond the slots are dropped, and lineCount is the number stored, so a loop up to
    // lineCount stays inside bodyLines.
    if (stored == kBodySlots) break;
    record.bodyLines[stored++].Store(line);
  }
  record.lineCount.Set(static_cast<std::int16_t>(stored));
  return record;
}

}  // namespace

ItemVerdict JudgeItem(const NewsItemLines& item, int number, const Text& separator) {
  ItemVerdict verdict;
  std::string prefix = "item " + std::to_string(number) + ": ";
  for (const std::string& problem : ItemSyntaxProblems(item, separator)) {
    verdict.warnings.push_back(prefix + problem);
  }
  const NewsItemRecord record = RecordOf(item, number);
  if (std::string problem = HeaderBoxProblem(record); !problem.empty()) {
    verdict.errors.push_back(problem);
  }
  for (int slot = 0; slot < record.lineCount.Get(); ++slot) {
    std::string_view markup =
        FirstMarkupNamingNoColour(TrimRightView(record.bodyLines[slot].View()));
    if (!markup.empty()) {
      verdict.warnings.push_back(MarkupNamingNoColourMessage(number, markup) + " (body line " +
                                 std::to_string(slot + 1) + ")");
    }
  }
  return verdict;
}

void JudgeExpiry(ItemVerdict& verdict, const NewsItemLines& item, int number, bool maintenance,
                 int currentYear) {
  // Only whether the text reads as a date matters here: a day already past adds nothing to the
  // verdict.
  if (!DayNumberOfDateText(item.expiryLine, CurrentCountrySettings(), currentYear)) {
    std::string message = ExpiryTextIsNoDate(number, item.expiryLine);
    if (maintenance) {
      verdict.errors.push_back(message);
    } else {
      verdict.warnings.push_back(message + "; with the maintenance off the item never expires");
    }
  }
}

std::string BodyLinesNote(int bodyLines) {
  std::string note = std::to_string(bodyLines) + (bodyLines == 1 ? " body line" : " body lines");
  // The limit is 17, so 17 lines get no note, while 18 give "18 body lines, more than the 17 a
  // 24-row screen shows before the pause".
  if (bodyLines > kBodyLinesOnAScreen) {
    note += ", more than the " + std::to_string(kBodyLinesOnAScreen) +
            " a 24-row screen shows before the pause";
  }
  return note;
}

}  // namespace heraldn
