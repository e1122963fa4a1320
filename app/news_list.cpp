/*
 * Shows each item of news.txt with what the next run would do to it. MakeListing joins three
 * sources: the judgement of the whole board, the index of the items, and a check of each item on
 * its own. ListingText and ListingJson then only format that Listing, so both forms tell the same
 * facts. All of it happens in one session that settles nothing, and the exit status follows the
 * board's errors, not the items' warnings.
 */
#include "app/news_list.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/board_check.h"
#include "app/item_check.h"
#include "app/news_session.h"
#include "config/board_files.h"
#include "maintenance/country_settings.h"
#include "maintenance/date_values.h"
#include "maintenance/expiry.h"
#include "news/news_index.h"
#include "support/access/file_names.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/text/cp437_text.h"

namespace heraldn {

namespace {

// What tonight's run does with an item.
struct ItemState {
  const char* code;  // for scripts
  std::string text;  // for the sysop
  // Set only for an expiry that is no date while the maintenance is on.
  bool stops = false;
};

// An item with what was found about it. expiry is empty when the expiry line is not a date;
// problems holds errors first, then warnings and the note on a long body.
struct ListedItem {
  IndexedItem item;
  std::optional<std::int32_t> expiry;
  ItemState state;
  std::vector<std::string> problems;
  // True for a stopping state or an error of the item's own; warnings and the length note leave it
  // false.
  bool stops = false;
};

struct Listing {
  std::vector<ListedItem> items;
  std::vector<std::string> errors;  // everything that would stop tonight's run
  LocalToday today;
  bool maintenance = false;
  std::string stop;  // what ended the reading of news.txt early
  bool newsExists = false;
};

// The state by the maintenance's verdict on the item (expired, when surveyed) and
// its plan: whether it rewrites, or stops before it changes anything.
ItemState StateOf(const BoardPrediction& prediction, std::size_t index,
                  std::optional<std::int32_t> expiry, const LocalToday& today, bool planStops) {
  // Must come first, since every later case needs a day number.
  if (!expiry) {
    if (!prediction.maintenance) {
      return {"never-expires", "not a date, but the maintenance is off, so it is never moved"};
    }
    return {"not-a-date", "not a date, which stops the maintenance", true};
  }
  const std::string until = DayDescription(*expiry);
  // Entries are matched to items by position, so index has to be the item's place in news.txt
  // counted from 0.
  const std::vector<bool>& expired = prediction.plan.survey.expired;
  // The survey's verdict where the plan holds one, else the same rule.
  bool isExpired = prediction.surveyed && index < expired.size()
                       ? expired[index]
                       : HasExpired(today.dayNumber, *expiry);
  if (!prediction.maintenance) {
    return {"maintenance-off", (isExpired ? "expired on " : "expires on ") + until +
                                   ", not moved because the maintenance is off"};
  }
  if (isExpired) {
    // An expired item leaves only when the maintenance gets as far as rewriting news.txt.
    if (planStops || !prediction.plan.rewrite) {
      return {"expired-stays",
              "expired on " + until + ", but the maintenance stops first, so it stays"};
    }
    return {"moved-next-run", "expired on " + until + ", moved to News.old at the next run"};
  }
  // Only an item not judged expired gets here, so the day in its expiry line still counts as a day
  // it is shown.
  if (*expiry == today.dayNumber) return {"expires-today", "expires today"};
  return {"kept", "kept until " + until};
}

// Gathers everything under the lock before a word is printed. It goes over the items twice,
// because the state of one can depend on the expiry of another.
Listing MakeListing(const NewsBoard& board) {
  Listing listing;
  // Read once, so that the expiry dates, the states and the "today is" line agree even when
  // midnight passes.
  listing.today = ReadLocalToday();
  listing.maintenance = board.maintenance;
  BoardJudgement judgement = JudgeBoard(nullptr);
  for (const RunError& error : judgement.errors) {
    listing.errors.push_back(FindingText(ErrorFinding(error)));
  }
  const BoardPrediction& prediction = judgement.prediction;
  listing.newsExists = prediction.newsExists;
  // The maintenance stops, and moves nothing, when the survey met an error.
  const bool planStops =
      prediction.maintenance && (!prediction.surveyed || prediction.plan.stop.has_value());
  NewsIndex index = IndexNewsItems(kNewsSource, board.separator);
  if (index.stop) listing.stop = FindingText(ErrorFinding(*index.stop), true);
  // One item without a date stops the maintenance for all. With item 1 expired and item 3 undated,
  // item 1 must be listed as "expired-stays", which is known only after the whole first pass.
  bool anyNoDate = false;
  for (IndexedItem& item : index.items) {
    std::optional<std::int32_t> expiry =
        DayNumberOfDateText(item.header.expiryLine, listing.today.year);
    anyNoDate = anyNoDate || !expiry;
    // The item is moved out of the index, so from here on only listing.items may be read. The
    // expiry was worked out before that, while the header was still in place.
    listing.items.push_back(ListedItem{std::move(item), expiry, {}, {}});
  }
  for (std::size_t at = 0; at < listing.items.size(); ++at) {
    ListedItem& listed = listing.items[at];
    const IndexedItem& item = listed.item;
    listed.state = StateOf(prediction, at, listed.expiry, listing.today,
                           planStops || (board.maintenance && anyNoDate));
    ItemVerdict verdict = JudgeItem(item.Lines(), item.header.item, board.separator);
    listed.stops = listed.state.stops || !verdict.errors.empty();
    listed.problems = verdict.errors;
    listed.problems.insert(listed.problems.end(), verdict.warnings.begin(), verdict.warnings.end());
    // A body too long for a screen is worth a note but stops nothing, so listed.stops stays as it
    // is.
    if (static_cast<int>(item.body.size()) > kBodyLinesOnAScreen) {
      listed.problems.push_back(BodyLinesNote(static_cast<int>(item.body.size())));
    }
  }
  return listing;
}

// One line for each item, then the notes on the file as a whole. An item's problems follow its
// state on the same line, parted by "; ", which keeps the output fit for line tools.
std::string ListingText(const Listing& listing) {
  std::string text;
  const std::string file = DisplayName(ResolveName(kNewsSource));
  for (const ListedItem& listed : listing.items) {
    const NewsItemHeader& header = listed.item.header;
    std::string line = std::to_string(header.item) + " " + file + ":" +
                       std::to_string(header.firstLine) + " " + QuotedForSysop(header.headline) +
                       " " + QuotedForSysop(header.dateLine) + ": " + listed.state.text;
    for (const std::string& problem : listed.problems) line += "; " + problem;
    text += line + "\n";
  }
  // After an early stop the list may be short or empty, so the stop is shown and "holds no item"
  // is not claimed.
  if (!listing.stop.empty()) text += listing.stop + "\n";
  if (!listing.newsExists) {
    text += file + " is missing: there is no news.\n";
  } else if (listing.items.empty() && listing.stop.empty()) {
    text += file + " holds no item.\n";
  }
  text += "Dates are read " + DateOrderText(CurrentCountrySettings()) + ", from " +
          LocaleSourceText() + "; today is " + DayDescription(listing.today.dayNumber) + ".\n";
  // Only the first error is written out; with more than one, the line points to --check.
  if (!listing.errors.empty()) {
    text += "Tonight's run stops: " + listing.errors.front() +
            (listing.errors.size() > 1 ? " (heraldn --check lists every error)" : "") + "\n";
  }
  return text;
}

// Takes code page 437 text and gives a quoted JSON string. The change to UTF-8 comes first, so the
// escaping works on UTF-8 bytes, and those from 128 up pass through whole.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char byte : Cp437TextToUtf8(text)) {
    // Where char is signed, a byte from 128 up is negative and would pass for a control code
    // without this cast.
    auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += byte;
    } else if (code < 32 || code == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      json += escaped;
    } else {
      json += byte;
    }
  }
  return json + "\"";
}

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (std::size_t at = 0; at < texts.size(); ++at) {
    // The comma goes before each text but the first, so an empty list gives "[]".
    json += (at > 0 ? ", " : "") + JsonString(texts[at]);
  }
  return json + "]";
}

std::string ListingJson(const Listing& listing) {
  // Indexed by the number of the dateOrder value, so the names must stand in the order of that
  // enum.
  const char* orders[] = {"month-day-year", "day-month-year", "year-month-day"};
  const CountrySettings& country = CurrentCountrySettings();
  std::string json = "{\n";
  json +=
      "  \"dateOrder\": \"" + std::string(orders[static_cast<int>(country.dateOrder)]) + "\",\n";
  json += "  \"dateOrderText\": " + JsonString(DateOrderText(country)) + ",\n";
  json += "  \"dateOrderFrom\": " + JsonString(LocaleSourceText()) + ",\n";
  json += "  \"today\": {\"dayNumber\": " + std::to_string(listing.today.dayNumber) +
          ", \"date\": " + JsonString(DayDescription(listing.today.dayNumber)) + "},\n";
  json += "  \"maintenance\": " + std::string(listing.maintenance ? "true" : "false") + ",\n";
  json += "  \"runStops\": " + std::string(listing.errors.empty() ? "false" : "true") + ",\n";
  json += "  \"errors\": " + JsonStrings(listing.errors) + ",\n";
  // null means that news.txt was read to its end.
  json +=
      "  \"readingStopped\": " + (listing.stop.empty() ? "null" : JsonString(listing.stop)) + ",\n";
  json += "  \"items\": [";
  for (std::size_t at = 0; at < listing.items.size(); ++at) {
    const ListedItem& listed = listing.items[at];
    const IndexedItem& item = listed.item;
    json += at > 0 ? ",\n" : "\n";
    // The state code goes in unescaped because it is one of the plain literals in StateOf; text
    // from the board goes through JsonString. An expiry that is no date gives null as its day
    // number, with the line itself still in "expiry".
    json += "    {\"number\": " + std::to_string(item.header.item) +
            ", \"line\": " + std::to_string(item.header.firstLine) +
            ", \"headline\": " + JsonString(item.header.headline) +
            ", \"dateLine\": " + JsonString(item.header.dateLine) +
            ", \"expiry\": " + JsonString(item.header.expiryLine) + ", \"expiryDayNumber\": " +
            (listed.expiry ? std::to_string(*listed.expiry) : std::string("null")) +
            ", \"state\": \"" + listed.state.code +
            "\", \"stateText\": " + JsonString(listed.state.text) +
            ", \"bodyLines\": " + std::to_string(item.body.size()) +
            ", \"stopsTheRun\": " + (listed.stops ? "true" : "false") +
            ", \"problems\": " + JsonStrings(listed.problems) + "}";
  }
  // With no items the bracket closes on the line that opened it.
  json += listing.items.empty() ? "]\n" : "\n  ]\n";
  return json + "}\n";
}

}  // namespace

int ListNews(bool json, int waitSeconds) {
  // settle is false, so an interrupted maintenance is left as it stands and listing changes
  // nothing.
  return RunNewsCommand(waitSeconds, false, [json](const NewsBoard& board) {
    Listing listing = MakeListing(board);
    Say(json ? ListingJson(listing) : ListingText(listing));
    // The listing is printed in full even when the status is 1.
    return listing.errors.empty() ? 0 : 1;
  });
}

}  // namespace heraldn
