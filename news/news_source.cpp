#include "news/news_source.h"

#include "config/board_files.h"
#include "news/news_item_record.h"
#include "support/byte_file.h"
#include "support/console.h"
#include "support/file_table.h"
#include "support/record_file.h"
#include "support/text_input.h"
#include "support/whole_file.h"

namespace heraldn {

bool IsSeparatorLine(std::string_view line, const Text& separator) {
  return TrimView(line) == separator;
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
  ReadTextLineInto(fileNumber_, line);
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
  // news.dat is new and its records follow one another, so they go out as bytes
  // through one buffered file: the same file as writing each record on its own.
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
      OpenByteFile(kItemFile, items);
    }
    // Record itemNumber; a counter wrapped below 1 gives error 63 as the record would.
    SetPosition(items, RecordPosition(record.itemNumber.Get(), kNewsItemRecordLength));
    WriteBytes(items,
               std::string_view(reinterpret_cast<const char*>(&record), kNewsItemRecordLength));
    record.Clear();
  }
  CloseFile(items);
  CloseFile(source);
}

ItemRecordReader::ItemRecordReader() : records_(kRecordsPerBlock) {
  number_ = AvailableFileNumber();
  OpenRecordFile(kItemFile, number_, kRecordsPerBlock * kNewsItemRecordLength);
}

const NewsItemRecord* ItemRecordReader::Next() {
  if (ended_) return nullptr;
  if (next_ == kRecordsPerBlock) {
    // Bytes past the end of news.dat read as zeros: an itemNumber of 0.
    ReadRecord(number_, ++block_, records_.data());
    next_ = 0;
  }
  const NewsItemRecord* record = &records_[static_cast<std::size_t>(next_++)];
  if (record->itemNumber.Get() == 0) {
    ended_ = true;
    return nullptr;
  }
  return record;
}

void ItemRecordReader::Close() { CloseFile(number_); }

}  // namespace heraldn
