#include "app/board_prediction.h"

#include <optional>
#include <string>

#include "config/board_files.h"
#include "config/configuration.h"
#include "maintenance/date_values.h"
#include "news/news_source.h"
#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"
#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

void Gather(ErrorCollector* collector, const std::function<void()>& call) {
  try {
    call();
  } catch (const RunError& error) {
    StopOrCollect(collector, error);
  }
}

// Hands each item the maintenance keeps on, its header lines trimmed as the
// rewrite writes them back when there is a rewrite.
class RemainingItems : public NewsItemSink {
 public:
  RemainingItems(const BoardPrediction& prediction,
                 const std::function<void(const NewsItemRecord&)>& each)
      : prediction_(prediction), each_(each) {
    record_.Clear();
  }

  NewsItemRecord& Slot() override { return record_; }
  void Add(const NewsItemHeaderLines& header) override {
    const std::vector<bool>& expired = prediction_.plan.survey.expired;
    auto index = static_cast<std::size_t>(header.item - 1);
    // With the maintenance off no date is read, so one that is none stops nothing;
    // the item then simply never expires.
    if (!prediction_.maintenance && !IsDate(header.expiryLine)) {
      if (!newsName_) newsName_ = DisplayName(ResolveName(kNewsSource));
      if (!CountIfGathered("never-expires", *newsName_)) {
        Warn("never-expires", *newsName_, header.firstLine + 1,
             ExpiryTextIsNoDate(header.item, header.expiryLine) +
                 "; with the maintenance off that stops nothing, but the item never expires",
             "expiry texts that are no date");
      }
    }
    if (prediction_.plan.rewrite) {
      if (index < expired.size() && expired[index]) return;
      const ItemHeaderTexts written = WrittenHeader(header.Texts());
      record_.dateLine.Store(written.dateLine);
      record_.expiryDate.Store(written.expiryLine);
      record_.headline.Store(written.headline);
    }
    ++count_;
    each_(record_);
  }
  int count() const { return count_; }

 private:
  // Most items share their expiry text with the item before: it is read once.
  bool IsDate(std::string_view expiryText) {
    if (!readOne_ || expiryText != lastExpiryText_) {
      readOne_ = true;
      lastExpiryText_.assign(expiryText);
      lastIsDate_ = DayNumberOfDateText(lastExpiryText_, year_).has_value();
    }
    return lastIsDate_;
  }

  const BoardPrediction& prediction_;
  const int year_ = CurrentYear();
  bool readOne_ = false;
  Text lastExpiryText_;
  bool lastIsDate_ = false;
  // The board directory does not change under a check: news.txt's name is looked up
  // once.
  std::optional<std::string> newsName_;
  const std::function<void(const NewsItemRecord&)>& each_;
  NewsItemRecord record_;
  int count_ = 0;
};

}  // namespace

BoardPrediction PredictBoard(ErrorCollector* collector) {
  BoardPrediction prediction;
  prediction.settings = ReadConfiguration(collector, &prediction.outputs);
  Gather(collector, [] { CheckOwnFileRemovable(ResolveName(kSettingsFile)); });
  prediction.separator = SeparatorText(prediction.settings);
  prediction.maintenance = prediction.settings.midnightMaintenance.IsSet();
  prediction.newsExists = NewsSourceExists(ResolveName(kNewsSource));
  if (!prediction.newsExists) return prediction;

  // Without the maintenance news.txt is read once, by the import, as in a run.
  if (!prediction.maintenance) {
    prediction.surveyed = true;
    prediction.newsAfter = true;
    Gather(collector, [] { CheckOwnFileRemovable(ResolveName(kItemFile)); });
    return prediction;
  }
  try {
    prediction.plan = PlanExpiry(prediction.separator, collector);
    prediction.surveyed = true;
  } catch (const RunError& error) {
    CloseAllFilesAfterError();
    StopOrCollect(collector, error);
  }
  // A survey that cannot finish stops the run there; the writers' names are checked
  // all the same.
  if (!prediction.surveyed) {
    prediction.newsAfter = true;
    return prediction;
  }
  const ExpiryPlan& plan = prediction.plan;
  if (plan.stop) StopOrCollect(collector, *plan.stop);
  if (plan.rewrite) CheckRewrite(collector);
  prediction.newsAfter = plan.newsRemains;
  if (prediction.newsAfter) {
    Gather(collector, [] { CheckOwnFileRemovable(ResolveName(kItemFile)); });
  }
  return prediction;
}

bool ReadsRemainingItems(const BoardPrediction& prediction) {
  if (!prediction.newsAfter || !prediction.surveyed) return false;
  // The maintenance stops the run before the import.
  return !prediction.plan.stop;
}

int ForEachRemainingItem(const BoardPrediction& prediction, ErrorCollector* collector,
                         const std::function<void(const NewsItemRecord&)>& each, int source) {
  if (!ReadsRemainingItems(prediction)) {
    CloseFile(source);
    return 0;
  }
  RemainingItems items(prediction, each);
  const bool opened = source == 0;
  if (opened) source = AvailableFileNumber();
  try {
    if (opened) OpenTextInput(kNewsSource, source);
    ReadNewsItems(source, prediction.separator, items);
    CloseFile(source);
  } catch (const RunError& error) {
    CloseFile(source);
    StopOrCollect(collector, error);
  }
  return items.count();
}

}  // namespace heraldn
