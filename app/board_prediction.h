// What a run would do on this board, read as the run reads it and changing nothing:
// the settings, the maintenance's verdicts, and the items the bulletins would show.
// The check and the preview both stand on it, so that they predict the run with
// the run's own code.
#pragma once

#include <functional>

#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "maintenance/expiry.h"
#include "news/news_item_record.h"
#include "support/report/run_error.h"

namespace heraldn {

struct BoardPrediction {
  SettingsRecord settings;
  OutputSettingsRecord outputs;  // the UTF-8 variant's and the web page's
  Text separator;
  bool maintenance = false;  // RUNATMIDNIGHT is on
  bool newsExists = false;   // news.txt is there before the maintenance
  bool surveyed = false;     // news.txt reads to its end as items
  ExpiryPlan plan;           // the maintenance's own decision, when it runs
  bool newsAfter = false;    // news.txt is there when the writers run
};

// Every error a run would stop with before its writers is gathered in collector
// (nullptr: the first is thrown); one that leaves nothing more to read (no
// heraldn.cfg) is thrown either way.
BoardPrediction PredictBoard(ErrorCollector* collector);

// Whether the writers would find items in news.txt, which ForEachRemainingItem then
// reads.
bool ReadsRemainingItems(const BoardPrediction& prediction);

// Each item the writers would write, as its record, in order: the items the
// maintenance keeps, as it writes them back. Gives their count. It reads news.txt,
// or the text input source that the caller opened on it, and closes it.
int ForEachRemainingItem(const BoardPrediction& prediction, ErrorCollector* collector,
                         const std::function<void(const NewsItemRecord&)>& each, int source = 0);

}  // namespace heraldn
