// The syntax of news.txt and its reading into news.dat. An item is three header
// lines taken as they stand, then body lines up to the separator line: a line that,
// trimmed of blanks, equals the separator text (with an empty separator text, every
// empty or all-blank line).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "news/news_item_record.h"
#include "news/news_item_text.h"
#include "support/access/file_names.h"
#include "support/files/record_file.h"
#include "support/files/text_input.h"
#include "support/os/fd.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

bool IsSeparatorLine(std::string_view line, const Text& separator);

// Whether a line read, as a view valid until the next read, stands in the read buffer
// as written would be written: the same bytes, followed there by CR LF.
bool StandsAsWritten(std::string_view read, std::string_view written, const Text& spill);

// An item's three header lines as the reader read them, valid until it reads the next
// item's header: most stand in its read buffer, and it keeps them before it reads
// into the buffer again.
struct NewsItemHeaderLines {
  std::string_view dateLine;    // first header line, as read
  std::string_view expiryLine;  // second header line, the expiry date text
  std::string_view headline;    // third header line
  int item = 0;                 // the item's number in the file, from 1
  int firstLine = 0;            // the line of dateLine; the others follow it
  // The bytes that may be read from each line's start (TextLineReader::LastLineRoom);
  // 0 once the line is kept in a text of its own.
  std::array<std::size_t, 3> room{};
  // Whether each line is known to hold no byte above 127 (TextLineReader::LastLineAscii).
  std::array<bool, 3> ascii{};

  ItemHeaderTexts Texts() const { return {dateLine, expiryLine, headline}; }
};

// The same lines held as texts of their own, for those that keep them longer.
struct NewsItemHeader {
  Text dateLine;
  Text expiryLine;
  Text headline;
  int item = 0;
  int firstLine = 0;

  ItemHeaderTexts Texts() const { return {dateLine, expiryLine, headline}; }
};

// Reads the items of an open news file one at a time. The end of the file is
// tested only before an item; inside one it stops the run with error 62, whose
// line names the item, its first line and the likely cause.
class NewsItemReader {
 public:
  NewsItemReader(int fileNumber, Text separator);
  ~NewsItemReader();
  NewsItemReader(const NewsItemReader&) = delete;
  NewsItemReader& operator=(const NewsItemReader&) = delete;

  bool AtEnd();
  // The item's three header lines, kept until the next item's.
  const NewsItemHeaderLines& ReadHeaderLines();
  // The same, copied into texts.
  const NewsItemHeader& ReadHeader();
  // The three header lines with their CR LF where they stand in the read buffer, when
  // they are written as they stand (each already WrittenHeaderLine); else empty.
  // Asked before the next read.
  std::string_view HeaderAsWritten() const;
  // The next body line of the item, or false when the separator line (consumed)
  // ends the item.
  bool ReadBodyLine(Text& line);
  // The same as a view of the line, valid until the next read; spill holds it when
  // it cannot be seen where it was read.
  // Inline, with the line reader's fast path: it runs for most lines of the file.
  [[gnu::always_inline]] bool ReadBodyLine(std::string_view& line, Text& spill) {
    line = ReadLine(spill);
    // Most lines begin with a byte that begins neither the separator line nor a line
    // like it, and so are body lines without further looking.
    if (!line.empty() && !mayBeginSeparator_[static_cast<unsigned char>(line[0])]) {
      ++bodyLines_;
      return true;
    }
    return JudgeBodyLine(line);
  }
  // Takes the body lines that follow where they stand in the read buffer, as long as
  // each is plain (TakePlainLines), and no separator line, nor a line like one: it
  // begins with a byte none of those begins with, or is empty beside a separator
  // text. With asWritten only those WrittenBodyLine keeps as they are, stopping at a
  // line that ends in a blank. Gives their bytes, CR LF included, valid until the
  // next read.
  std::string_view TakePlainBodyLines(bool asWritten);
  // The body lines of the current item read so far.
  int bodyLines() const { return bodyLines_; }
  // Whether the last line read is known to be plain ASCII.
  bool LastLineAscii() const { return lines_.LastLineAscii(); }
  // TextLineReader::LastLineRoom.
  std::size_t LastLineRoom() const { return lines_.LastLineRoom(); }
  int LinesRead() const { return lines_.LinesRead(); }
  // TextLineReader::FileOffsetOf.
  std::int64_t FileOffsetOf(const char* byte) const { return lines_.FileOffsetOf(byte); }
  // Has call run just before the read buffer takes new bytes (TextLineReader).
  void BeforeRefill(std::function<void()> call) { beforeRefill_ = std::move(call); }

 private:
  [[gnu::always_inline]] std::string_view ReadLine(Text& spill) {
    std::string_view line;
    try {
      line = lines_.ReadView(spill);
    } catch (RunError& error) {
      EndedInsideItemIf(error);
      throw;
    }
    // Only a line read byte by byte can hold an LF; one seen where it stands holds no
    // byte below 32.
    if (!sawLf_ && line.data() == spill.data()) NoteLf(line);
    return line;
  }
  // ReadBodyLine for a line that may be the separator line or look like it.
  bool JudgeBodyLine(std::string_view line);
  // Error 62 inside an item is EndedInsideItem.
  void EndedInsideItemIf(RunError& error) const;
  void NoteLf(std::string_view line);
  std::string_view ReadHeaderLine(Text& spill, const char*& next);
  // Copies the header lines that stand in the read buffer into their texts.
  void KeepHeaderLines();
  [[noreturn]] void EndedInsideItem(RunError& error) const;

  TextLineReader lines_;
  Text separator_;
  // The first bytes of lines that may be the separator line or look like it.
  std::array<bool, 256> mayBeginSeparator_{};
  NewsItemHeaderLines headerLines_;
  // Where a header line stands when it is not seen in the read buffer.
  std::array<Text, 3> headerSpill_;
  NewsItemHeader header_;
  // The three header lines with their CR LF as they follow one another in the read
  // buffer, each seen there; else empty.
  std::string_view headerInPlace_;
  std::function<void()> beforeRefill_;
  int item_ = 0;
  int firstLine_ = 0;
  int bodyLines_ = 0;
  bool dateLineRead_ = false;
  bool sawLf_ = false;
  int lookalikeLine_ = 0;  // a body line that looks like the separator but is not it
  Text lookalike_;
};

// The separator line as the sysop would write it, for messages.
std::string SeparatorDescription(const Text& separator);

// Where the items of news.txt go as they are read: the import's news.dat, or a
// check's look at each item.
class NewsItemSink {
 public:
  virtual ~NewsItemSink() = default;
  // The record to fill for the next item: a cleared one, or the last one filled
  // there, so that its body slots from its lineCount on are blank.
  virtual NewsItemRecord& Slot() = 0;
  // The filled slot holds the item of that header.
  virtual void Add(const NewsItemHeaderLines& header) = 0;
};

// Items from this number on have no record number in news.dat.
inline constexpr int kFirstItemWithoutRecord = 32768;
// Error 63 for such an item, whose first line is line of file.
RunError TooManyItems(std::string file, int line, int item,
                      SourcePlace where = SourcePlace::Here());

// Reads every item of the open news file into records for the sink, with the
// warnings that the traps of news.txt give; item 32768 stops the run with error 63
// (TooManyItems). Remembers each item's first line (ItemFirstLine).
void ReadNewsItems(int source, const Text& separator, NewsItemSink& sink);

// The bytes of the open news file from its first Ctrl-Z to its end, when anything but
// Ctrl-Z bytes stands there (items that are never read); nothing otherwise.
Text BytesBehindStrayCtrlZ(int source);

// Whether news.txt is there as a file; a link to nothing or a FIFO, device or socket
// in its place counts as no news, with a warning.
bool NewsSourceExists(const ResolvedName& newsName);

// Told, on the import's thread, how far the import has written news.dat. It may not
// stop the import: what fails in it is its own to handle.
class ImportWatch {
 public:
  virtual ~ImportWatch() = default;
  // news.dat, open under itemFile, holds records 1 to records in its file.
  virtual void Written(int itemFile, std::int32_t records) noexcept = 0;
  // news.dat holds every record.
  virtual void Finished() noexcept = 0;
};

// news.txt missing: prints "There is not any news to post!" and leaves news.dat.
// Otherwise news.dat is rebuilt with one record per item; an item keeps its first
// 35 body lines. watch, if any, is told as the records go to the file.
void ReadNewsSource(const Text& separator, ImportWatch* watch = nullptr);

// The line of news.txt where item n began as the last import read it; 0 when it is
// not known. Kept in memory for diagnostics only.
int ItemFirstLine(int itemNumber);

// The import writes news.dat this many records at a time (about a megabyte:
// measured faster than smaller blocks, since news.dat then stands in larger pieces
// of the page cache, which the writers read back and the run's end deletes faster).
inline constexpr int kRecordsPerWriteBlock = 320;

// news.dat's items a block of records at a time, from record 1 on, up to the first
// record whose itemNumber is 0; a record past the end reads as zeros and so ends the
// list. Forty records (about 128 KiB) a read.
class ItemRecordBlocks {
 public:
  static constexpr int kRecordsPerBlock = 40;

  virtual ~ItemRecordBlocks() = default;
  // The next block of records read into records (room for kRecordsPerBlock): the
  // items it holds before the list ends, fewer than a block once it has ended.
  int NextBlock(NewsItemRecord* records);
  // The items of a block: those before its first itemNumber 0.
  static int ItemsInBlock(const NewsItemRecord* records);

 protected:
  // The block of records from recordNumber on into records, zeros past the end.
  virtual void ReadBlock(std::int32_t recordNumber, NewsItemRecord* records) = 0;

 private:
  std::int32_t block_ = 0;
  bool ended_ = false;
};

// news.dat through the run's file table; a missing news.dat is created empty. One
// open for the whole list.
class ItemRecordReader final : public ItemRecordBlocks {
 public:
  ItemRecordReader();
  // The next item, valid until the next call; nullptr once the list has ended.
  const NewsItemRecord* Next();
  // news.dat as the file table holds it: its size, and a descriptor of its own for
  // reading it where the table is not to be touched (another thread).
  std::int64_t FileSize() const { return RecordFileSize(number_); }
  DetachedRecordFile Detach() const { return DetachedRecordFile(number_); }
  void Close();

 private:
  void ReadBlock(std::int32_t recordNumber, NewsItemRecord* records) override;

  int number_ = 0;
  int next_ = 0;
  int count_ = 0;
  std::unique_ptr<NewsItemRecord[]> records_;  // filled by each read
};

// How far news.dat stands written while the import writes it, for readers on other
// threads, which read a block only once it is in the file.
class ImportedRecords {
 public:
  // Records 1 to records are in the file.
  void Written(std::int32_t records);
  // Every record is.
  void Finished();
  // Waits until record is in the file or every record is, or until stopping is set and
  // Wake called.
  void WaitFor(std::int32_t record, const std::atomic<bool>& stopping);
  void Wake();
  // The records in the file while the import still writes; nothing once it is done.
  std::optional<std::int32_t> WrittenSoFar() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable grew_;
  std::int32_t written_ = 0;
  bool finished_ = false;
};

// news.dat through a descriptor of its own, outside the file table: what another
// thread reads; with imported, only the records the import has written out. A failed read, and any
// read once stopping is set, throws std::system_error, which names no file: such a reader's
// failures are the caller's to handle, never reported as they stand.
class DetachedItemRecords final : public ItemRecordBlocks {
 public:
  DetachedItemRecords(DetachedRecordFile items, const std::atomic<bool>& stopping,
                      ImportedRecords* imported = nullptr)
      : items_(std::move(items)), stopping_(stopping), imported_(imported) {}
  bool Opened() const { return items_.Opened(); }

 private:
  void ReadBlock(std::int32_t recordNumber, NewsItemRecord* records) override;

  DetachedRecordFile items_;
  const std::atomic<bool>& stopping_;
  ImportedRecords* imported_;
};

}  // namespace heraldn
