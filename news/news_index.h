// The items of a news file with where each stands in it, read by the item reader as
// the run reads them: for the commands that list, remove or check single items.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "news/new_item.h"
#include "news/news_source.h"
#include "support/report/run_error.h"

namespace heraldn {

struct IndexedItem {
  NewsItemHeader header;
  std::vector<Text> body;  // every body line, also those beyond the record's 35
  std::int64_t begin = 0;  // the file offset of its first line
  std::int64_t end = 0;    // the offset after its separator line's line end
  int separatorLine = 0;

  NewsItemLines Lines() const;
};

struct NewsIndex {
  std::vector<IndexedItem> items;  // the items read whole, in file order
  std::optional<RunError> stop;    // what ended the reading early, if anything
  std::int64_t ctrlZOffset = -1;   // the Ctrl-Z that ended the data, -1: none
};

// Reads the news file of that name (the board's news.txt, or a file beside it) as
// the item reader does; a missing file gives no items. An error inside an item
// ends the index there and is kept, not thrown.
NewsIndex IndexNewsItems(std::string_view name, const Text& separator);

}  // namespace heraldn
