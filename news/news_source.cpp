#include "news/news_source.h"

#include "config/board_files.h"
#include "news/news_item_record.h"
#include "support/console.h"
#include "support/files.h"

namespace heraldn {

bool IsSeparatorLine(std::string_view line, const Text& separator) {
  return Trim(line) == separator;
}

NewsItemReader::NewsItemReader(int fileNumber, Text separator)
    : fileNumber_(fileNumber), separator_(std::move(separator)) {}

bool NewsItemReader::AtEnd() const { return AtEndOfText(fileNumber_); }

NewsItemHeader NewsItemReader::ReadHeader() {
  NewsItemHeader header;
  header.dateLine = ReadTextLine(fileNumber_);
  header.expiryLine = ReadTextLine(fileNumber_);
  header.headline = ReadTextLine(fileNumber_);
  return header;
}

bool NewsItemReader::ReadBodyLine(Text& line) {
  line = ReadTextLine(fileNumber_);
  return !IsSeparatorLine(line, separator_);
}

void ReadNewsSource(const Text& separator) {
  if (!FileExists(kNewsSource)) {
    WriteLine("There is not any news to post!");
    return;
  }
  if (FileExists(kItemFile)) DeleteFile(kItemFile);
  int source = AvailableFileNumber();
  OpenTextInput(kNewsSource, source);
  // news.dat stays open for the whole import: the same records as opening it
  // around each one, without the cost.
  int items = -1;
  NewsItemReader reader(source, separator);
  std::int16_t itemCounter = 0;
  NewsItemRecord record;
  record.Clear();
  while (!reader.AtEnd()) {
    itemCounter = static_cast<std::int16_t>(itemCounter + 1);  // wraps as 16 bits do
    record.itemNumber.Set(itemCounter);
    NewsItemHeader header = reader.ReadHeader();
    record.dateLine.Store(header.dateLine);
    record.expiryDate.Store(header.expiryLine);
    record.headline.Store(header.headline);
    int stored = 0;
    Text line;
    while (reader.ReadBodyLine(line)) {
      if (stored < kBodySlots) record.bodyLines[stored++].Store(line);
    }
    record.lineCount.Set(static_cast<std::int16_t>(stored));
    if (items < 0) {
      items = AvailableFileNumber();
      OpenRecordFile(kItemFile, items, kNewsItemRecordLength);
    }
    WriteRecord(items, record.itemNumber.Get(), &record);
    record.Clear();
  }
  CloseFile(items);
  CloseFile(source);
}

}  // namespace heraldn
