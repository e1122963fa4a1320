#include "news/news_source.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "config/board_files.h"
#include "news/news_item_record.h"
#include "support/files/byte_file.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/text/cp437_text.h"

namespace heraldn {

namespace {

// The separator rule on a line already trimmed: the separator exactly.
bool IsTrimmedSeparator(std::string_view trimmed, const Text& separator) {
  return trimmed == separator;
}

}  // namespace

bool IsSeparatorLine(std::string_view line, const Text& separator) {
  return IsTrimmedSeparator(TrimView(line), separator);
}

bool StandsAsWritten(std::string_view read, std::string_view written, const Text& spill) {
  if (written.size() != read.size() || read.data() == spill.data()) return false;
  // A line seen where it stands ended at a CR with a byte after it in the buffer.
  const char* after = read.data() + read.size();
  return after[1] == '\n' && (written.data() == read.data() || written == read);
}

NewsItemReader::NewsItemReader(int fileNumber, Text separator)
    : lines_(fileNumber), separator_(std::move(separator)) {
  lines_.BeforeRefill([this] {
    KeepHeaderLines();
    if (beforeRefill_) beforeRefill_();
  });
  // A blank may begin any of them; a first letter, in either case, the separator.
  mayBeginSeparator_[static_cast<unsigned char>(kBlank)] = true;
  if (!separator_.empty()) {
    for (int byte = 0; byte < 256; ++byte) {
      auto first = static_cast<unsigned char>(separator_[0]);
      if (byte == first || UpperCaseByte(static_cast<unsigned char>(byte)) == first) {
        mayBeginSeparator_[static_cast<std::size_t>(byte)] = true;
      }
    }
  }
}

NewsItemReader::~NewsItemReader() { lines_.BeforeRefill(nullptr); }

bool NewsItemReader::AtEnd() { return lines_.AtEnd(); }

void NewsItemReader::KeepHeaderLines() {
  headerInPlace_ = {};
  std::string_view* lines[] = {&headerLines_.dateLine, &headerLines_.expiryLine,
                               &headerLines_.headline};
  for (std::size_t i = 0; i < headerSpill_.size(); ++i) {
    // A line not read yet is empty, and one read by the rule stands in its text.
    std::string_view& line = *lines[i];
    if (line.empty() || line.data() == headerSpill_[i].data()) continue;
    headerSpill_[i].assign(line);
    line = headerSpill_[i];
    headerLines_.room[i] = 0;
  }
}

std::string SeparatorDescription(const Text& separator) {
  return separator.empty() ? "(an empty line)" : Quoted(separator);
}

void NewsItemReader::EndedInsideItemIf(RunError& error) const {
  if (error.number() == kInputPastEndOfFile) EndedInsideItem(error);
}

void NewsItemReader::NoteLf(std::string_view line) {
  if (line.find('\n') != std::string_view::npos) sawLf_ = true;
}

// next: where the line must stand, right after the line before, for the header to
// stand whole in the read buffer; null once it cannot.
[[gnu::always_inline]] inline std::string_view NewsItemReader::ReadHeaderLine(Text& spill,
                                                                              const char*& next) {
  std::string_view read = ReadLine(spill);
  if (next != nullptr) {
    // Only a line seen where it stands can have a line end after it there.
    bool inPlace =
        read.data() == next && read.data() != spill.data() && read.data()[read.size() + 1] == '\n';
    next = inPlace ? read.data() + read.size() + 2 : nullptr;
  }
  return read;
}

// The end of the file inside an item: the error names the item where it began and
// the likeliest of the usual causes.
void NewsItemReader::EndedInsideItem(RunError& error) const {
  ErrorContext& context = error.context();
  context.line = firstLine_;
  std::string message =
      "item " + std::to_string(item_) +
      ", which starts here, runs into the end of the file before its separator line " +
      SeparatorDescription(separator_) + ": ";
  if (sawLf_) {
    message +=
        "the file's lines end in LF alone, so it reads as one single line (unix2dos converts it)";
  } else if (lookalikeLine_ > 0) {
    message += "line " + std::to_string(lookalikeLine_) + " " + Quoted(lookalike_) +
               " is not that separator line, which must match exactly, in capitals, with "
               "blanks only around it (SEPARATOR keeps five characters at most)";
  } else if (dateLineRead_ && TrimView(headerLines_.dateLine).empty() && bodyLines_ == 0) {
    message += "an empty line after the last separator line begins a new item; remove it";
  } else {
    message += "end the item with that line";
  }
  context.message = std::move(message);
  throw error;
}

const NewsItemHeaderLines& NewsItemReader::ReadHeaderLines() {
  NewsItemHeaderLines& header = headerLines_;
  ++item_;
  firstLine_ = lines_.LinesRead() + 1;
  bodyLines_ = 0;
  lookalikeLine_ = 0;
  dateLineRead_ = false;
  header = {};
  header.item = item_;
  header.firstLine = firstLine_;
  headerInPlace_ = {};
  const char* begin = lines_.BufferedBytes().data();
  const char* next = begin;
  auto noteRead = [this, &header](std::size_t line) {
    header.room[line] = lines_.LastLineRoom();
    header.ascii[line] = lines_.LastLineAscii();
  };
  header.dateLine = ReadHeaderLine(headerSpill_[0], next);
  noteRead(0);
  dateLineRead_ = true;
  header.expiryLine = ReadHeaderLine(headerSpill_[1], next);
  noteRead(1);
  header.headline = ReadHeaderLine(headerSpill_[2], next);
  noteRead(2);
  if (next != nullptr)
    headerInPlace_ = std::string_view(begin, static_cast<std::size_t>(next - begin));
  return header;
}

const NewsItemHeader& NewsItemReader::ReadHeader() {
  const NewsItemHeaderLines& lines = ReadHeaderLines();
  header_.dateLine.assign(lines.dateLine);
  header_.expiryLine.assign(lines.expiryLine);
  header_.headline.assign(lines.headline);
  header_.item = lines.item;
  header_.firstLine = lines.firstLine;
  return header_;
}

std::string_view NewsItemReader::HeaderAsWritten() const {
  if (headerInPlace_.empty()) return {};
  const NewsItemHeaderLines& header = headerLines_;
  const std::string_view lines[] = {header.dateLine, header.expiryLine, header.headline};
  for (std::size_t i = 0; i < headerSpill_.size(); ++i) {
    if (!StandsAsWritten(lines[i], WrittenHeaderLine(lines[i]), headerSpill_[i])) return {};
  }
  return headerInPlace_;
}

bool NewsItemReader::ReadBodyLine(Text& line) {
  std::string_view read;
  bool body = ReadBodyLine(read, line);
  if (read.data() != line.data()) line.assign(read);
  return body;
}

namespace {

// The start of the trimmed line is the separator in any letter case.
bool StartsLikeSeparator(std::string_view trimmed, const Text& separator) {
  if (trimmed.size() < separator.size()) return false;
  for (std::size_t i = 0; i < separator.size(); ++i) {
    if (static_cast<char>(UpperCaseByte(static_cast<unsigned char>(trimmed[i]))) != separator[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view NewsItemReader::TakePlainBodyLines(bool asWritten) {
  int lines = 0;
  // An empty line is a body line like any other, but where it is the separator line.
  std::string_view taken =
      lines_.TakePlainLines(mayBeginSeparator_, asWritten, lines, separator_.empty());
  bodyLines_ += lines;
  return taken;
}

bool NewsItemReader::JudgeBodyLine(std::string_view line) {
  std::string_view trimmed = TrimView(line);
  if (IsTrimmedSeparator(trimmed, separator_)) return false;
  ++bodyLines_;
  // A line that a sysop may have meant as the separator: the same letters in
  // another case, or the separator with more after it.
  if (lookalikeLine_ == 0 && !separator_.empty()) {
    if (StartsLikeSeparator(trimmed, separator_)) {
      lookalikeLine_ = lines_.LinesRead();
      lookalike_ = Text(trimmed);
    }
  }
  return true;
}

namespace {

std::vector<int> itemFirstLines;

// Characters that UTF-8 text from today's editors holds: Latin-1 letters and signs,
// the general punctuation (’ “ ” – — …), €, ™, box drawing and blocks, emoji. Code
// page 437 pairs that happen to be valid UTF-8 ("═╗", "─┐", "αñÇ") give others.
bool LikelyUtf8Character(char32_t c) {
  return (c >= 0xA0 && c <= 0xFF) || (c >= 0x2010 && c <= 0x203A) || c == 0x20AC || c == 0x2122 ||
         (c >= 0x2500 && c <= 0x259F) || (c >= 0x1F300 && c <= 0x1FAFF);
}

// Whether the bytes read are all UTF-8 and hold a character that makes the UTF-8
// reading the likely one: the board shows code page 437, so such a file shows each of
// those letters wrong.
class Utf8Scan {
 public:
  // The line's number is asked for only when the bytes hold such a character.
  template <typename LineNumber>
  void Add(std::string_view bytes, LineNumber line) {
    std::size_t at = 0;
    while (valid_ && at < bytes.size()) {  // nothing makes the text UTF-8 again
      // Plain ASCII, the bulk of any news, is passed eight bytes at a time.
      if (bytes.size() - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & 0x8080808080808080ull) == 0) {
          at += 8;
          continue;
        }
      }
      if (static_cast<unsigned char>(bytes[at]) < 0x80) {
        ++at;
        continue;
      }
      std::uint32_t character = 0;
      const std::size_t length = Utf8CharacterLength(bytes.substr(at), character);
      if (length == 0) {
        valid_ = false;
      } else if (firstLine_ == 0 && LikelyUtf8Character(character)) {
        firstLine_ = LineOf(line);
      }
      at += length;
    }
  }
  static int LineOf(int line) { return line; }
  template <typename LineNumber>
  static int LineOf(LineNumber line) {
    return line();
  }
  // The line of the first likely character, when the whole text is UTF-8; else 0.
  int Utf8Line() const { return valid_ ? firstLine_ : 0; }

 private:
  bool valid_ = true;
  int firstLine_ = 0;
};

// A line into its field, in fixed steps where the field's width of bytes may be read
// from the line's start: most lines stand in the read buffer so.
template <int W>
void StoreLine(FixedField<W>& field, std::string_view line, std::size_t room) {
  if (room >= sizeof field.bytes) {
    field.StoreFromRoom(line);
  } else {
    field.Store(line);
  }
}

void WarnAboutHeaderLine(const std::string& file, int line, int item, const char* what,
                         std::string_view text, int width) {
  if (text.size() <= static_cast<std::size_t>(width)) return;
  Warn("header-cut", file, line,
       "item " + std::to_string(item) + ": the " + what + " is " + std::to_string(text.size()) +
           " characters long; only its first " + std::to_string(width) + " are kept",
       "header lines cut at their field's width");
}

void WarnAboutBytesAfterCtrlZ(int source, const std::string& file) {
  Text rest = BytesBehindStrayCtrlZ(source);
  if (rest.empty()) return;
  Warn("ctrl-z", file, TextCtrlZLine(source),
       "a Ctrl-Z (\\x1a) here ends the news: the " + std::to_string(rest.size() - 1) +
           " bytes behind it are never read, so no item there is shown",
       "Ctrl-Z bytes");
}

}  // namespace

int ItemFirstLine(int itemNumber) {
  if (itemNumber < 1 || static_cast<std::size_t>(itemNumber) > itemFirstLines.size()) return 0;
  return itemFirstLines[static_cast<std::size_t>(itemNumber - 1)];
}

namespace {

// news.dat's records, built in place a block at a time and written as one piece:
// the records follow one another from record 1, so the file is the same as writing
// each record on its own. (A helper thread writing one block while the next is
// built was measured slower: the block's memory then moves between processors.)
class RecordBlockWriter {
 public:
  // The storage is left uninitialised: each record is cleared when first used.
  RecordBlockWriter() : records_(new NewsItemRecord[kRecordsPerWriteBlock]) {}

  // The record to fill next: a cleared one or the one the block held there before;
  // only Add makes it part of the file.
  NewsItemRecord& Slot() {
    if (used_ == cleared_) records_[cleared_++].Clear();
    return records_[used_];
  }
  // Takes the filled slot as the next record of the file; a full block goes out, and
  // then gives true.
  bool Add(int fileNumber, std::int16_t itemNumber) {
    if (used_ == 0) {
      fileNumber_ = fileNumber;
      firstItem_ = itemNumber;
    }
    if (++used_ < static_cast<std::size_t>(kRecordsPerWriteBlock)) return false;
    WriteOut();
    return true;
  }
  void WriteOut() {
    if (used_ == 0) return;
    SetPosition(fileNumber_, RecordPosition(firstItem_, kNewsItemRecordLength));
    WriteBytes(fileNumber_,
               std::string_view(reinterpret_cast<const char*>(records_.get()),
                                used_ * static_cast<std::size_t>(kNewsItemRecordLength)));
    used_ = 0;
  }

 private:
  std::unique_ptr<NewsItemRecord[]> records_;
  std::size_t cleared_ = 0;  // the records from 0 that have been cleared once
  std::size_t used_ = 0;
  int fileNumber_ = 0;
  std::int16_t firstItem_ = 0;
};

// The import's sink: news.dat, created with the first item.
class ItemFileSink : public NewsItemSink {
 public:
  explicit ItemFileSink(ImportWatch* watch) : watch_(watch) {}
  NewsItemRecord& Slot() override { return block_.Slot(); }
  void Add(const NewsItemHeaderLines& header) override {
    if (items_ < 0) {
      items_ = AvailableFileNumber();
      CreateByteFile(kItemFile, items_);
    }
    if (block_.Add(items_, static_cast<std::int16_t>(header.item)) && watch_ != nullptr) Tell();
  }
  void WriteOut() { block_.WriteOut(); }
  int items() const { return items_; }

 private:
  // The whole records in the file.
  void Tell() {
    watch_->Written(items_, static_cast<std::int32_t>(BytesInFile(items_) / kNewsItemRecordLength));
  }

  RecordBlockWriter block_;
  int items_ = -1;
  ImportWatch* watch_;
};

}  // namespace

RunError TooManyItems(std::string file, int line, int item, SourcePlace where) {
  return RunError(kBadRecordNumber,
                  {std::move(file), line, 0,
                   "item " + std::to_string(item) +
                       ": news.txt holds more than 32767 items, more than news.dat can number"},
                  where);
}

void ReadNewsItems(int source, const Text& separator, NewsItemSink& sink) {
  itemFirstLines.clear();
  const std::string file = DisplayName(TextInputName(source));
  NewsItemReader reader(source, separator);
  Utf8Scan utf8;
  std::int16_t itemCounter = 0;
  Text spill;
  std::string_view line;
  auto lineRead = [&reader] { return reader.LinesRead(); };
  while (!reader.AtEnd()) {
    itemCounter = static_cast<std::int16_t>(itemCounter + 1);  // wraps as 16 bits do
    const NewsItemHeaderLines& header = reader.ReadHeaderLines();
    itemFirstLines.push_back(header.firstLine);
    // A line known to be ASCII holds nothing for the scan.
    const std::array<std::string_view, 3> headerLines = {header.dateLine, header.expiryLine,
                                                         header.headline};
    for (std::size_t i = 0; i < headerLines.size(); ++i) {
      if (!header.ascii[i]) utf8.Add(headerLines[i], header.firstLine + static_cast<int>(i));
    }
    WarnAboutHeaderLine(file, header.firstLine, header.item, "date line", header.dateLine, 20);
    WarnAboutHeaderLine(file, header.firstLine + 1, header.item, "expiry line", header.expiryLine,
                        20);
    WarnAboutHeaderLine(file, header.firstLine + 2, header.item, "headline", header.headline, 80);
    // The record is built where it is written from; the body slots are filled as the
    // lines come, and of the unused ones only those the slot's last item filled are
    // blanked at the end.
    NewsItemRecord& record = sink.Slot();
    const int filledBefore = record.StoredLineCount();
    record.itemNumber.Set(itemCounter);
    StoreLine(record.dateLine, header.dateLine, header.room[0]);
    StoreLine(record.expiryDate, header.expiryLine, header.room[1]);
    StoreLine(record.headline, header.headline, header.room[2]);
    int stored = 0;
    while (reader.ReadBodyLine(line, spill)) {
      if (!reader.LastLineAscii()) utf8.Add(line, lineRead);
      if (stored < kBodySlots) StoreLine(record.bodyLines[stored++], line, reader.LastLineRoom());
    }
    if (!reader.LastLineAscii()) utf8.Add(line, lineRead);
    record.BlankSlots(stored, filledBefore);
    if (reader.bodyLines() > kBodySlots) {
      Warn("body-lines", file, header.firstLine,
           "item " + std::to_string(header.item) + " has " + std::to_string(reader.bodyLines()) +
               " body lines; the bulletins show its first " + std::to_string(kBodySlots),
           "items with more than 35 body lines");
    }
    record.lineCount.Set(static_cast<std::int16_t>(stored));
    // Record itemNumber; a counter wrapped below 1 gives error 63 as the record would.
    if (record.itemNumber.Get() < 1) throw TooManyItems(file, header.firstLine, header.item);
    sink.Add(header);
  }
  if (int utf8Line = utf8.Utf8Line(); utf8Line > 0) {
    Warn("utf-8", file, utf8Line,
         "the file is written in UTF-8, but the board shows code page 437, so each letter "
         "outside ASCII appears as two or three wrong characters (iconv -f UTF-8 -t CP437 "
         "converts a copy; check the copy before it replaces the file)",
         "UTF-8 warnings");
  }
  WarnAboutBytesAfterCtrlZ(source, file);
}

Text BytesBehindStrayCtrlZ(int source) {
  std::int64_t offset = TextCtrlZOffset(source);
  if (offset < 0) return {};
  Text tail = ReadFileBytes(kNewsSource, offset + 1);
  if (tail.find_first_not_of(kCtrlZ) == Text::npos) return {};  // an end mark or padding
  return tail;
}

bool NewsSourceExists(const ResolvedName& newsName) {
  if (FileExists(newsName)) return true;
  if (IsDanglingLink(newsName)) {
    Warn("dangling", DisplayName(newsName), 0,
         "news.txt is a symbolic link to nothing (an unmounted share?); the run takes it as "
         "no news and deletes the old bulletins",
         "links to nothing");
  } else if (IsSpecialFile(newsName)) {
    Warn("special", DisplayName(newsName), 0,
         "news.txt is a FIFO, device or socket, not a file; the run takes it as no news and "
         "deletes the old bulletins",
         "special files");
  }
  return false;
}

void ReadNewsSource(const Text& separator, ImportWatch* watch) {
  const ResolvedName newsName = ResolveName(kNewsSource);
  if (!NewsSourceExists(newsName)) {
    WriteLine("There is not any news to post!");
    return;
  }
  RemoveOwnFile(kItemFile);
  int source = AvailableFileNumber();
  OpenTextInput(newsName, source);
  ItemFileSink sink(watch);
  try {
    ReadNewsItems(source, separator, sink);
  } catch (...) {
    // The records read before the stop belong in news.dat as they would have been.
    try {
      sink.WriteOut();
    } catch (...) {
      // the run is stopping already; the first error is the one reported
    }
    throw;
  }
  sink.WriteOut();
  CloseFile(sink.items());
  if (watch != nullptr) watch->Finished();
  CloseFile(source);
}

ItemRecordReader::ItemRecordReader() : records_(new NewsItemRecord[kRecordsPerBlock]) {
  number_ = AvailableFileNumber();
  OpenRecordFile(kItemFile, number_, kNewsItemRecordLength);
}

const NewsItemRecord* ItemRecordReader::Next() {
  if (next_ == count_) {
    count_ = NextBlock(records_.get());
    next_ = 0;
    if (count_ == 0) return nullptr;
  }
  return &records_[static_cast<std::size_t>(next_++)];
}

int ItemRecordBlocks::NextBlock(NewsItemRecord* records) {
  if (ended_) return 0;
  // Bytes past the end of news.dat read as zeros: an itemNumber of 0.
  ReadBlock(block_ * kRecordsPerBlock + 1, records);
  ++block_;
  int count = ItemsInBlock(records);
  if (count < kRecordsPerBlock) ended_ = true;
  return count;
}

void ItemRecordReader::ReadBlock(std::int32_t recordNumber, NewsItemRecord* records) {
  ReadRecords(number_, recordNumber, kRecordsPerBlock, records);
}

void ImportedRecords::Written(std::int32_t records) {
  {
    const std::lock_guard lock(mutex_);
    written_ = records;
  }
  grew_.notify_all();
}

void ImportedRecords::Finished() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  grew_.notify_all();
}

void ImportedRecords::WaitFor(std::int32_t record, const std::atomic<bool>& stopping) {
  std::unique_lock lock(mutex_);
  grew_.wait(lock, [&] {
    return written_ >= record || finished_ || stopping.load(std::memory_order_relaxed);
  });
}

std::optional<std::int32_t> ImportedRecords::WrittenSoFar() const {
  const std::lock_guard lock(mutex_);
  if (finished_) return std::nullopt;
  return written_;
}

void ImportedRecords::Wake() {
  { const std::lock_guard lock(mutex_); }
  grew_.notify_all();
}

void DetachedItemRecords::ReadBlock(std::int32_t recordNumber, NewsItemRecord* records) {
  if (imported_ != nullptr) imported_->WaitFor(recordNumber + kRecordsPerBlock - 1, stopping_);
  const int error = stopping_.load(std::memory_order_relaxed)
                        ? ECANCELED
                        : items_.Read(recordNumber, kRecordsPerBlock, records);
  if (error != 0) throw std::system_error(error, std::generic_category());
}

int ItemRecordBlocks::ItemsInBlock(const NewsItemRecord* records) {
  int count = 0;
  while (count < kRecordsPerBlock && records[count].itemNumber.Get() != 0) ++count;
  return count;
}

void ItemRecordReader::Close() { CloseFile(number_); }

}  // namespace heraldn
