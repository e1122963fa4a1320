/*
 * Judges the board by the rules of a run and reports the result as text and an exit status.
 * CheckBoard takes the lock, lets JudgeBoard do the reading, releases the lock and then writes
 * findings and summary in one piece. JudgeBoard keeps one list of errors that the prediction, the
 * item checks and the bulletin checks append to, so one bad item does not hide the next. The news
 * and bulletin lines of the summary are built from the prediction and the count of items read, so
 * they come after both.
 */
#include "app/board_check.h"

#include <string>
#include <vector>

#include "app/board_prediction.h"
#include "app/program_run.h"
#include "bulletin/bulletin_formats.h"
#include "bulletin/bulletin_writer.h"
#include "config/board_files.h"
#include "maintenance/country_settings.h"
#include "maintenance/expiry.h"
#include "support/access/file_names.h"
#include "support/access/run_lock.h"
#include "support/files/file_table.h"
#include "support/files/whole_file.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

// Only a count of exactly 1 takes the singular: 0 gives "0 items", 1 gives "1 item".
std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The names as the summary shows them: a line feed in one stays on its line.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined with "and", those before it with a comma: two names give "a and b",
    // three give "a, b and c".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += EscapeControlBytes(names[i]);
  }
  return text;
}

// What the run would do, as the closing lines of the check.
class Summary {
 public:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

void SummarizeIntent(Summary& summary) {
  OwnFileState intent = OwnFileStateOf(kExpiryIntentFile);
  if (intent.exists) {
    summary.Add("A leftover of an interrupted maintenance (" + std::string(kExpiryIntentFile) +
                ") is there; the next run settles it before anything else.");
  }
}

// With news.txt left for the writers, a name counts as written; otherwise it counts as deleted,
// but only when its file is there now. A format that yields an empty name appears in neither list.
void CheckBulletins(const BoardPrediction& prediction, ErrorCollector& errors, Summary& summary) {
  std::vector<std::string> written;
  std::vector<std::string> deleted;
  for (const BulletinFormat& bulletin : kBulletinFormats) {
    Text name = CheckBulletin(prediction.settings, prediction.outputs, bulletin,
                              prediction.newsAfter, &errors);
    if (name.empty()) continue;
    if (prediction.newsAfter) {
      written.push_back(name);
    } else if (FileExists(name)) {
      deleted.push_back(name);
    }
  }
  // Two cases lead to no bulletin, and the summary tells them apart: no news.txt to begin with, or
  // one that the maintenance empties.
  if (prediction.newsAfter) {
    summary.Add("The run writes " + JoinNames(written) + ".");
  } else if (!prediction.newsExists) {
    summary.Add("news.txt is missing, so the run writes no bulletin and deletes the old ones" +
                (deleted.empty() ? std::string(" (there are none)")
                                 : std::string(": ") + JoinNames(deleted)) +
                ".");
  } else {
    summary.Add(
        "Every item moves to News.old, so the run writes no bulletin and deletes the "
        "old ones" +
        (deleted.empty() ? std::string(" (there are none)")
                         : std::string(": ") + JoinNames(deleted)) +
        ".");
  }
}

void SummarizeNews(const BoardPrediction& prediction, int remaining, Summary& summary) {
  summary.Add("Dates are read " + DateOrderText(CurrentCountrySettings()) + ", from " +
              LocaleSourceText() + ".");
  // Without news.txt or a finished survey there are no counts to give, so the summary stops at the
  // line about dates.
  if (!prediction.newsExists || !prediction.surveyed) return;
  if (!prediction.maintenance) {
    // No survey is made with the maintenance off, so the count comes from the reading of the items
    // instead.
    const auto items = static_cast<std::size_t>(remaining);
    summary.Add("news.txt holds " + Plural(items, "item", "items") +
                "; the maintenance is off, so none moves.");
    return;
  }
  // The survey keeps one flag per item, so the size is the number of items before the move: 5
  // flags with 2 items moved leave 3 for the bulletins.
  const std::size_t items = prediction.plan.survey.expired.size();
  const auto& moved = prediction.plan.survey.moved;
  std::string line = "news.txt holds " + Plural(items, "item", "items") +
                     "; the maintenance moves " + std::to_string(moved.size()) +
                     " of them to News.old";
  summary.Add(line + (moved.empty() ? "." : ":"));
  for (const ExpirySurvey::MovedItem& item : moved) {
    summary.Add("  news.txt:" + std::to_string(item.firstLine) + ": item " +
                std::to_string(item.item) + " " + Quoted(TrimView(item.headline)));
  }
  if (prediction.newsAfter && prediction.plan.rewrite) {
    summary.Add("The bulletins show the " +
                Plural(static_cast<std::size_t>(remaining), "item", "items") +
                (remaining == 1 ? " that stays." : " that stay."));
  }
}

}  // namespace

BoardJudgement JudgeBoard(const std::function<void(const NewsItemRecord&, const Text&)>& item) {
  BoardJudgement judgement;
  ErrorCollector& errors = judgement.errors;
  Summary summary;
  try {
    WarnAboutTwoSpellings();
    // This error has its own handler, so that the board is still read after it and later errors
    // are found in the same check.
    try {
      RefuseForeignIntent();
    } catch (const RunError& error) {
      errors.push_back(error);
    }
    // Added before the prediction, so that the line is kept even when PredictBoard throws.
    SummarizeIntent(summary);
    judgement.prediction = PredictBoard(&errors);
    const BoardPrediction& prediction = judgement.prediction;
    AnsiItems ansiItems(prediction.settings);
    Text bytes;
    int remaining = ForEachRemainingItem(prediction, &errors, [&](const NewsItemRecord& record) {
      // Caught item by item: an error that left this callback would end the reading in
      // ForEachRemainingItem, and the items after it would go unjudged.
      try {
        if (item) {
          // One buffer serves all items, so it is emptied first; what the caller sees in it lasts
          // until the next item.
          bytes.clear();
          ansiItems.Append(bytes, record);
          item(record, bytes);
        } else {
          ansiItems.Check(record);
        }
      } catch (const RunError& error) {
        errors.push_back(error);
      }
    });
    SummarizeNews(prediction, remaining, summary);
    CheckBulletins(prediction, errors, summary);
  } catch (const RunError& error) {
    // An error that ends the reading joins those already gathered; the summary keeps the lines
    // added up to then.
    errors.push_back(error);
  } catch (const std::exception& failure) {
    errors.push_back(RunError(kUnnamedError, {"", 0, 0, failure.what()}, SourcePlace::Here()));
  }
  CloseAllFilesAfterError();
  judgement.summary = summary.lines();
  return judgement;
}

int CheckBoard(int waitSeconds, bool quiet, const std::function<void(std::string_view)>& out) {
  RunLock lock;
  try {
    PrepareBoardAccess();
  } catch (const RunError& error) {
    out(FindingText(ErrorFinding(error), true) + "\n");
    return 1;
  }
  if (!AcquireBoard(lock, waitSeconds)) return kLockTimedOut;
  BoardJudgement judgement = JudgeBoard(nullptr);
  lock.Release();
  ErrorCollector& errors = judgement.errors;
  if (!errors.empty()) AddLfHint(errors.front());

  // Taken even when quiet, because the closing line still counts the warnings whose text is left
  // out.
  std::vector<Finding> warnings = TakeWarnings();
  std::string text;
  for (const RunError& error : errors) text += FindingText(ErrorFinding(error), true) + "\n";
  if (!quiet) {
    for (const Finding& warning : warnings) text += FindingText(warning) + "\n";
  }
  for (const std::string& line : judgement.summary) text += line + "\n";
  text += "Found " + Plural(errors.size(), "error", "errors") + " and " +
          Plural(warnings.size(), "warning", "warnings") + ".\n";
  out(text);
  // Warnings alone leave the status at 0.
  return errors.empty() ? 0 : 1;
}

}  // namespace heraldn
