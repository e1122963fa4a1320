// The expiry maintenance: items whose expiry date has passed move from news.txt to
// the end of News.old, in their order; the others stay in news.txt.
//
// The rewrite never loses an item. Before News.old grows, an intent file records
// where the append begins, the bytes of News.old from there on and which file
// news.txt is; the new news.txt is built under a temporary name and renamed into
// place only after News.old is durable. Until the rename (or the delete when no item
// remains) the intent lets the rewrite be undone: News.old is cut back to what it
// held, so each item ends up in exactly one of the two files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/expiry_pieces.h"
#include "support/files/whole_file.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

// The intent file and the news file under construction. Bulletins take extensions
// of three characters, so neither name can meet one, nor any file of the sysop's.
inline constexpr const char* kExpiryIntentFile = "heraldn-expiry.intent";
inline constexpr const char* kRewrittenNewsFile = "heraldn-expiry.news";

// Moves the expired items and prints the completion text; news.txt missing: nothing
// at all. news.dat is left to the import, which builds it anew. Every expiry line is
// read as a date before any file changes (no date: error 5), and item 32768 with an
// expired item stops the run first too (error 63). A failure during the rewrite
// undoes it before the run stops.
void ExpireOldNews();
// The same with the separator the caller read from heraldn.dat just before.
void ExpireOldNews(const Text& separator);

// What the maintenance would do with news.txt, read as it reads it and changing
// nothing: one bit per item, set when it has expired.
struct ExpirySurvey {
  struct MovedItem {
    int item = 0;
    int firstLine = 0;
    Text headline;
  };
  std::vector<bool> expired;
  std::vector<MovedItem> moved;        // the expired items
  int unnumberedLine = 0;              // the first line of item 32768, 0 when none
  bool keepsBytesBehindCtrlZ = false;  // bytes behind a stray Ctrl-Z stay in news.txt
  // What the rewrite writes, item by item, when asked for and within its limits.
  std::optional<ExpiryPieces> pieces;
};
// Whether the survey also finds what the rewrite writes: only the run's rewrite asks.
enum class SurveyPieces { kNone, kForRewrite };
// The maintenance's rule: an item has expired once today lies after its expiry
// day; on that day itself it stays.
inline bool HasExpired(std::int32_t today, std::int32_t expiry) { return today > expiry; }

// The message for an item whose expiry text is no date, as the survey stops with it.
std::string ExpiryTextIsNoDate(int item, std::string_view expiryText);

// An expiry text that is no date stops the run (error 5); with a collector it is
// gathered there and the item counts as not expired.
ExpirySurvey SurveyExpiry(const Text& separator, ErrorCollector* collector = nullptr,
                          SurveyPieces wanted = SurveyPieces::kNone);
// One item moved by the rewrite's crash-safe order above: archived, the item as
// written, goes to News.old where the rewrite appends, and news.txt becomes kept
// (empty: it goes).
void ArchiveItem(std::string_view archived, std::string_view kept);

// What the maintenance does with the news.txt it surveyed, decided here and nowhere
// else: the run carries it out, the check reports it.
struct ExpiryPlan {
  bool newsExists = false;       // there is a news.txt to survey
  ExpirySurvey survey;           // its items' verdicts (SurveyExpiry)
  bool rewrite = false;          // some item has expired
  bool newsRemains = false;      // news.txt is there for the import afterwards
  std::optional<RunError> stop;  // beyond the survey's own: the run stops before any change
};
// Surveys news.txt (errors as SurveyExpiry) and decides. A rewrite that would meet
// item 32768 stops first: the import would meet it without a record number.
ExpiryPlan PlanExpiry(const Text& separator, ErrorCollector* collector = nullptr,
                      SurveyPieces pieces = SurveyPieces::kNone);
// The rewrite of a survey with some item expired, in the crash-safe order above: the
// items whose bit is set move to News.old, the others stay in news.txt. By the
// survey's pieces while news.txt is still the file it read, else by reading the
// items again. Gives the number moved.
std::int16_t RewriteNews(const Text& separator, ExpirySurvey&& survey);
// The refusals the rewrite would meet before writing anything: a read-only news.txt,
// something other than a file at its temporary names or at News.old.
void CheckRewrite(ErrorCollector* collector);

// An intent that is no regular file, or that another user left: error 75. Gives what
// stands at the intent's name.
OwnFileState RefuseForeignIntent();

// Run first in every run, silently: finishes or undoes a rewrite that an earlier run
// left unfinished, so that every item is in exactly one of news.txt and News.old.
void RecoverInterruptedExpiry();

// What the intent file holds.
struct ExpiryIntent {
  std::int64_t appendPosition = 1;  // where the new items of News.old begin
  bool archiveExisted = false;      // News.old was there before the rewrite
  Text replacedBytes;               // News.old from appendPosition to its end
  std::uint64_t newsDevice = 0;     // the news.txt that the rewrite replaces
  std::uint64_t newsInode = 0;
};

Text EncodeExpiryIntent(const ExpiryIntent& intent);
// Nothing for a file that is not a whole intent (one cut short by a kill).
std::optional<ExpiryIntent> DecodeExpiryIntent(const Text& bytes);

}  // namespace heraldn
