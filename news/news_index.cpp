/*
 * Walks a news file once with NewsItemReader and notes the read offset on both sides of each item.
 */
#include "news/news_index.h"

#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"

namespace heraldn {

NewsItemLines IndexedItem::Lines() const {
  return {header.dateLine, header.expiryLine, header.headline, body};
}

NewsIndex IndexNewsItems(std::string_view name, const Text& separator) {
  NewsIndex index;
  if (!FileExists(name)) return index;
  int source = AvailableFileNumber();
  OpenTextInput(name, source);
  try {
    NewsItemReader reader(source, separator);
    while (!reader.AtEnd()) {
      IndexedItem item;
      item.begin = TextReadOffset(source);
      item.header = reader.ReadHeader();
      // The call that gives false has consumed the separator line, so the offset and line count
      // taken next belong to it.
      for (Text line; reader.ReadBodyLine(line);) item.body.push_back(line);
      item.end = TextReadOffset(source);
      item.separatorLine = reader.LinesRead();
      index.items.push_back(std::move(item));
    }
    // An error skips this line, so ctrlZOffset stays -1 whenever stop is set.
    index.ctrlZOffset = TextCtrlZOffset(source);
  } catch (const RunError& error) {
    index.stop = error;
  }
  // The reader is already destroyed here, its refill hook removed while the file was still open.
  CloseFile(source);
  return index;
}

}  // namespace heraldn
