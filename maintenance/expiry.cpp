#include "maintenance/expiry.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "config/board_files.h"
#include "config/settings_record.h"
#include "maintenance/date_values.h"
#include "news/news_item_text.h"
#include "news/news_source.h"
#include "support/access/os_error.h"
#include "support/files/byte_file.h"
#include "support/files/file_table.h"
#include "support/files/replacement_file.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"
#include "support/os/read_buffer.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kIntentHeading = "heraldn expiry intent";

// Which file the open text input number reads, as the survey and the rewrite compare it.
std::optional<NewsFileStamp> StampOfTextInput(int number) {
  return StampOf(FileEntry(number, FileKind::kTextInput, SourcePlace::Here()).fd.get());
}

// The item the reader is at, for WriteItemText: its header and its plain body lines
// are handed on where they stand in the read buffer when already in the written form.
class ReadItem {
 public:
  ReadItem(NewsItemReader& reader, Text& spill) : reader_(reader), spill_(spill) {}

  ItemHeaderTexts Header() {
    header_ = &reader_.ReadHeaderLines();
    return header_->Texts();
  }
  std::string_view HeaderInWrittenForm() const { return reader_.HeaderAsWritten(); }
  std::string_view BodyLinesInWrittenForm() { return reader_.TakePlainBodyLines(true); }
  bool NextBodyLine(std::string_view& line) { return reader_.ReadBodyLine(line, spill_); }
  // The header lines read last, kept until the next item's.
  const NewsItemHeaderLines& HeaderLines() const { return *header_; }

 private:
  NewsItemReader& reader_;
  Text& spill_;
  const NewsItemHeaderLines* header_ = nullptr;
};

// A line for an Out of WriteItemText: where it stands in the read buffer as written,
// its bytes with their CR LF; else written anew.
template <typename Out>
void LineAsWritten(Out& out, std::string_view read, std::string_view written, const Text& spill) {
  if (StandsAsWritten(read, written, spill)) {
    out.Written(std::string_view(read.data(), read.size() + kItemLineEnd.size()));
    return;
  }
  out.Write(written);
}

// What WriteItemText writes, noted as pieces instead: bytes in the read buffer as
// the range of news.txt they stand in, other lines as texts.
class PieceOut {
 public:
  PieceOut(const NewsItemReader& reader, const Text& spill, ExpiryPieces& pieces)
      : reader_(reader), spill_(spill), pieces_(pieces) {}

  void Written(std::string_view bytes) {
    pieces_.AddRange(reader_.FileOffsetOf(bytes.data()), static_cast<std::int64_t>(bytes.size()));
  }
  void Line(std::string_view read, std::string_view written) {
    LineAsWritten(*this, read, written, spill_);
  }
  void Write(std::string_view written) { pieces_.AddLine(written); }

 private:
  const NewsItemReader& reader_;
  const Text& spill_;
  ExpiryPieces& pieces_;
};

}  // namespace

// One bit per item of news.txt, set when the item has expired. Every expiry line is
// read as a date here, whole, before anything changes; the rewrite only follows
// these bits, so no item is judged twice and no date can stop the run half done.
ExpirySurvey SurveyExpiry(const Text& separator, ErrorCollector* collector, SurveyPieces wanted) {
  ExpirySurvey survey;
  std::vector<bool>& expired = survey.expired;
  int source = AvailableFileNumber();
  OpenTextInput(kNewsSource, source);
  NewsItemReader reader(source, separator);
  Text spill;
  std::string_view line;
  // The rewrite's pieces: the survey reads every line anyway, so it notes the bytes
  // each item is written as, found by the one rule of the written form.
  std::optional<ExpiryPieces>& pieces = survey.pieces;
  const ExpiryPieceLimits limits = CurrentExpiryPieceLimits();
  if (wanted == SurveyPieces::kForRewrite && limits.gather) {
    if (std::optional<NewsFileStamp> stamp = StampOfTextInput(source)) {
      pieces.emplace(*stamp, limits);
    }
  }
  ReadItem item(reader, spill);
  // Every item is judged against the same day, and its expiry text completed with
  // the same year, both from one look at the clock at the first item. Items often
  // share their expiry text: one the same as the item before's is not read again.
  std::optional<LocalToday> today;
  Text lastExpiryText;
  std::optional<std::int32_t> expiry;
  while (!reader.AtEnd()) {
    const NewsItemHeaderLines* read = nullptr;
    if (pieces) {
      PieceOut out(reader, spill, *pieces);
      WriteItemText(item, separator, out);
      read = &item.HeaderLines();
    } else {
      read = &reader.ReadHeaderLines();
      do {
        reader.TakePlainBodyLines(false);
      } while (reader.ReadBodyLine(line, spill));
    }
    const NewsItemHeaderLines& header = *read;
    if (expired.size() + 1 == static_cast<std::size_t>(kFirstItemWithoutRecord)) {
      survey.unnumberedLine = header.firstLine;
    }
    if (!today) today = ReadLocalToday();
    if (header.item == 1 || header.expiryLine != lastExpiryText) {
      expiry = DayNumberOfDateText(header.expiryLine, today->year);
      lastExpiryText = header.expiryLine;
    }
    if (!expiry) {
      StopOrCollect(collector, RunError(kIllegalFunctionCall,
                                        {DisplayName(TextInputName(source)), header.firstLine + 1,
                                         0, ExpiryTextIsNoDate(header.item, header.expiryLine)},
                                        SourcePlace::Here()));
    }
    bool isExpired = expiry && HasExpired(today->dayNumber, *expiry);
    expired.push_back(isExpired);
    if (isExpired) survey.moved.push_back({header.item, header.firstLine, Text(header.headline)});
    if (pieces) {
      pieces->EndItem(isExpired ? ExpiryPieces::Target::kMoved : ExpiryPieces::Target::kKept);
      if (pieces->Dropped()) pieces.reset();
    }
  }
  const Text tail = BytesBehindStrayCtrlZ(source);
  survey.keepsBytesBehindCtrlZ = !tail.empty();
  if (pieces && !tail.empty()) {
    pieces->AddTail(TextCtrlZOffset(source), static_cast<std::int64_t>(tail.size()));
    if (pieces->Dropped()) pieces.reset();
  }
  CloseFile(source);
  return survey;
}

ExpiryPlan PlanExpiry(const Text& separator, ErrorCollector* collector, SurveyPieces pieces) {
  ExpiryPlan plan;
  plan.newsExists = FileExists(kNewsSource);
  if (!plan.newsExists) return plan;
  plan.survey = SurveyExpiry(separator, collector, pieces);
  const std::vector<bool>& expired = plan.survey.expired;
  plan.rewrite = std::find(expired.begin(), expired.end(), true) != expired.end();
  // The rewrite leaves news.txt with a kept item in it, or with the bytes behind a
  // stray Ctrl-Z; else it deletes the file.
  plan.newsRemains = !plan.rewrite ||
                     std::find(expired.begin(), expired.end(), false) != expired.end() ||
                     plan.survey.keepsBytesBehindCtrlZ;
  if (plan.rewrite && plan.survey.unnumberedLine > 0) {
    plan.stop = TooManyItems(DisplayName(ResolveName(kNewsSource)), plan.survey.unnumberedLine,
                             kFirstItemWithoutRecord);
  }
  return plan;
}

std::string ExpiryTextIsNoDate(int item, std::string_view expiryText) {
  const std::string why = WhyNoDate(expiryText);
  return "item " + std::to_string(item) + ": expiry text " + Quoted(expiryText) + " is not a date" +
         (why.empty() ? "" : ": " + why);
}

void CheckRewrite(ErrorCollector* collector) {
  auto check = [collector](auto call) {
    try {
      call();
    } catch (const RunError& error) {
      StopOrCollect(collector, error);
    }
  };
  check([] { RefuseReadOnly(ResolveName(kNewsSource)); });
  check([] { CheckOwnFileRemovable(ResolveName(kRewrittenNewsFile)); });
  check([] { CheckOwnFileRemovable(ResolveName(kExpiryIntentFile)); });
  check([] { CheckWritable(ResolveName(kArchive)); });
}

namespace {

// Bytes to a byte file or to the new news file.
void WriteBytesTo(int file, std::string_view bytes) { WriteBytes(file, bytes); }
void WriteBytesTo(ReplacementFile& file, std::string_view bytes) { file.Write(bytes); }

// An item's lines on their way to one file, as WriteItemText hands them out. Lines
// that stand in news.txt's read buffer as they are written, one after the other, go
// out together as those bytes; any other line is written anew. The run held must go
// out before the buffer takes new bytes (Flush).
template <typename Target>
class LineRun {
 public:
  // spill: where the reader holds a line it cannot show in its buffer.
  LineRun(Target& target, const Text& spill) : target_(target), spill_(spill) {}

  // Bytes standing in the buffer, already in the written form.
  void Written(std::string_view bytes) {
    if (bytes.data() != end_) {
      Flush();
      begin_ = bytes.data();
    }
    end_ = bytes.data() + bytes.size();
  }
  // A line as read, to be written as written.
  void Line(std::string_view read, std::string_view written) {
    LineAsWritten(*this, read, written, spill_);
  }
  void Write(std::string_view written) {
    Flush();
    WriteBytesTo(target_, written);
    WriteBytesTo(target_, ItemLineEnd(written));
  }
  void Flush() {
    if (begin_ != end_) WriteBytesTo(target_, std::string_view(begin_, end_ - begin_));
    begin_ = end_ = nullptr;
  }

 private:
  Target& target_;
  const Text& spill_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

struct MoveResult {
  std::int16_t moved = 0;
  bool anyKept = false;
};

// The new news file, created with the first kept item; flushed before the rename,
// so its data starts for the disk as it is written.
void OpenKept(std::optional<ReplacementFile>& kept) {
  if (kept) return;
  kept.emplace(ResolveName(kNewsSource), kRewrittenNewsFile);
  kept->WriteBackEarly();
}

// News.old opened to take the moved items from the append position on.
int OpenArchiveAt(std::int64_t appendPosition) {
  int archive = AvailableFileNumber();
  OpenByteFile(kArchive, archive);
  SetPosition(archive, appendPosition);
  // Flushed before the rename: its data starts for the disk as it is written.
  WriteBackEarly(archive);
  return archive;
}

// One pass over news.txt: each item goes whole, in the written syntax, to News.old
// from appendPosition on or to the new news file, created with the first kept item.
// Both are durable when it returns. news.dat is left to the import, which builds it
// anew.
MoveResult MoveItems(const Text& separator, const std::vector<bool>& expired,
                     std::int64_t appendPosition, std::optional<ReplacementFile>& kept) {
  int source = AvailableFileNumber();
  OpenTextInput(kNewsSource, source);
  int archive = OpenArchiveAt(appendPosition);

  MoveResult result;
  NewsItemReader reader(source, separator);
  Text spill;
  ReadItem item(reader, spill);
  LineRun<int> toArchive(archive, spill);
  std::optional<LineRun<ReplacementFile>> toKept;
  auto flushRuns = [&] {
    toArchive.Flush();
    if (toKept) toKept->Flush();
  };
  reader.BeforeRefill(flushRuns);
  // The runs go before the hook that names them does, also on a stop.
  struct DropHook {
    NewsItemReader& reader;
    ~DropHook() { reader.BeforeRefill(nullptr); }
  } dropHook{reader};
  std::int32_t itemCount = 0;
  while (!reader.AtEnd()) {
    // An item the survey did not see (news.txt grew meanwhile) has no verdict: it stays.
    bool isExpired = static_cast<std::size_t>(itemCount) < expired.size() && expired[itemCount];
    ++itemCount;
    if (isExpired) {
      WriteItemText(item, separator, toArchive);
      result.moved = static_cast<std::int16_t>(result.moved + 1);
    } else {
      if (!toKept) {
        OpenKept(kept);
        toKept.emplace(*kept, spill);
      }
      WriteItemText(item, separator, *toKept);
    }
  }
  flushRuns();
  // Bytes behind a stray Ctrl-Z were never read as items, so they stay as they
  // are; a file that merely ends in Ctrl-Z bytes loses them.
  Text tail = BytesBehindStrayCtrlZ(source);
  if (!tail.empty()) {
    OpenKept(kept);
    kept->Write(tail);
  }
  FlushFile(archive);
  CloseFile(archive);
  if (kept) kept->Flush();
  CloseFile(source);
  result.anyKept = kept.has_value();
  return result;
}

// news.txt read again by the ranges the pieces name, in large reads from the offset
// asked for on: the ranges come in the order of the file.
class NewsRanges {
 public:
  NewsRanges(const OpenFile& news, std::size_t readBytes)
      : fd_(news.fd), name_(news.name), buffer_(readBytes) {}

  // Hands the size bytes from offset on to each, as views of the read buffer.
  template <typename Each>
  void Read(std::int64_t offset, std::int64_t size, Each&& each) {
    while (size > 0) {
      if (offset < start_ || offset >= start_ + filled_) Fill(offset);
      const std::int64_t take = std::min(size, start_ + filled_ - offset);
      each(std::string_view(buffer_.data() + (offset - start_), static_cast<std::size_t>(take)));
      offset += take;
      size -= take;
    }
  }

 private:
  void Fill(std::int64_t offset) {
    start_ = offset;
    const ssize_t got = fd_.ReadAt(offset, buffer_.data(), buffer_.size());
    if (got < 0)
      FileErrorStop(static_cast<int>(-got), FileAction::kRead, name_, SourcePlace::Here());
    filled_ = got;
    // Cut short since the survey: the pieces name bytes it no longer holds.
    if (filled_ == 0) {
      ErrorStop(kInputPastEndOfFile, {DisplayName(name_), 0, 0, "input past the end of the file"},
                SourcePlace::Here());
    }
  }

  const Fd& fd_;
  const ResolvedName& name_;
  ReadBuffer buffer_;
  std::int64_t start_ = 0;
  std::int64_t filled_ = 0;
};

// news.txt open for the rewrite while it is still the file the survey read, checked
// on the descriptor that reads it; else nothing.
std::optional<int> OpenSurveyedNews(const NewsFileStamp& surveyed) {
  int source = AvailableFileNumber();
  OpenTextInput(kNewsSource, source);
  if (StampOfTextInput(source) == surveyed) {
    return source;
  }
  CloseFile(source);
  return std::nullopt;
}

// MoveItems by the survey's pieces, news.txt (open as source) read only for their
// ranges: the same bytes to the same files, in the order of the file, the bytes
// behind a stray Ctrl-Z last.
MoveResult MoveByPieces(int source, const ExpiryPieces& pieces, const std::vector<bool>& expired,
                        std::int64_t appendPosition, std::optional<ReplacementFile>& kept) {
  int archive = OpenArchiveAt(appendPosition);
  NewsRanges ranges(FileEntry(source, FileKind::kTextInput, SourcePlace::Here()),
                    CurrentExpiryPieceLimits().readBytes);
  for (const ExpiryPieces::Piece& piece : pieces.Pieces()) {
    auto write = [&](std::string_view bytes) {
      if (piece.target == ExpiryPieces::Target::kMoved) {
        WriteBytes(archive, bytes);
        return;
      }
      OpenKept(kept);
      kept->Write(bytes);
    };
    if (piece.anew) {
      write(pieces.TextOf(piece));
    } else {
      ranges.Read(piece.offset, piece.size, write);
    }
  }
  FlushFile(archive);
  CloseFile(archive);
  if (kept) kept->Flush();
  CloseFile(source);
  MoveResult result;
  result.moved = static_cast<std::int16_t>(std::count(expired.begin(), expired.end(), true));
  result.anyKept = kept.has_value();
  return result;
}

ExpiryIntent PrepareIntent() {
  ExpiryIntent intent;
  intent.archiveExisted = FileExists(kArchive);
  if (intent.archiveExisted) {
    intent.appendPosition = AppendPosition(kArchive);
    intent.replacedBytes = ReadFileBytes(kArchive, intent.appendPosition);
  }
  FileIdentity news = IdentityOf(kNewsSource);
  intent.newsDevice = news.device;
  intent.newsInode = news.inode;
  return intent;
}

void WriteIntent(const ExpiryIntent& intent) {
  RemoveOwnFile(kExpiryIntentFile);
  int file = AvailableFileNumber();
  CreateByteFile(kExpiryIntentFile, file);
  WriteBytes(file, EncodeExpiryIntent(intent));
  FlushFile(file);
  CloseFile(file);
  SyncDirectoryOf(kExpiryIntentFile);
}

// News.old back to what it held before the append: the replaced bytes go back
// first, over bytes the file already holds, so that even a full disk lets the undo
// through; then the file is cut to its former length.
void RestoreArchive(const ExpiryIntent& intent) {
  if (!FileExists(kArchive)) return;
  if (!intent.archiveExisted) {
    DeleteFile(kArchive);
    return;
  }
  if (!intent.replacedBytes.empty()) {
    int file = AvailableFileNumber();
    OpenByteFile(kArchive, file);
    SetPosition(file, intent.appendPosition);
    WriteBytes(file, intent.replacedBytes);
    FlushFile(file);
    CloseFile(file);
  }
  CutFile(kArchive,
          intent.appendPosition - 1 + static_cast<std::int64_t>(intent.replacedBytes.size()));
}

// Ends what an intent began. While news.txt is still the file the rewrite read, the
// rewrite never took effect and News.old is undone; otherwise the new files stand.
// The intent goes last, so a kill in here only means doing this again.
void SettleRewrite(const ExpiryIntent& intent) {
  FileIdentity news = IdentityOf(kNewsSource);
  bool replaced =
      !news.exists || news.device != intent.newsDevice || news.inode != intent.newsInode;
  if (!replaced) RestoreArchive(intent);
  RemoveOwnFile(kRewrittenNewsFile);
  SyncDirectoryOf(kExpiryIntentFile);
  DeleteFile(kExpiryIntentFile);
  SyncDirectoryOf(kExpiryIntentFile);
}

// Reads "label number CR LF" at pos; false when the bytes there are anything else.
template <typename Number>
bool ReadField(std::string_view bytes, std::size_t& pos, std::string_view label, Number& value) {
  std::string_view rest = bytes.substr(pos);
  if (rest.substr(0, label.size()) != label || rest.substr(label.size(), 1) != " ") return false;
  const char* begin = rest.data() + label.size() + 1;
  const char* end = rest.data() + rest.size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || std::string_view(next, end - next).substr(0, 2) != kLineEnd) {
    return false;
  }
  pos = static_cast<std::size_t>(next - bytes.data()) + kLineEnd.size();
  return true;
}

}  // namespace

namespace {

// The rewrite's steps around a move, which writes News.old from the append
// position on and the new news file: the intent first, then both files durable,
// then the rename (or the delete when nothing stays), the intent last. A failure on
// the way undoes what was done before the error goes on.
template <typename Move>
std::int16_t RewriteBy(Move move) {
  // A news.txt this user may not write is neither replaced nor deleted: refused
  // before anything of the rewrite changes.
  RefuseReadOnly(ResolveName(kNewsSource));
  RemoveOwnFile(kRewrittenNewsFile);
  ExpiryIntent intent = PrepareIntent();
  try {
    WriteIntent(intent);
    std::optional<ReplacementFile> kept;
    MoveResult result = move(intent.appendPosition, kept);
    SyncDirectoryOf(kArchive);
    if (result.anyKept) {
      // The new news.txt takes the old one's place and permissions.
      kept->Commit(ReplacementFile::Durability::kSyncFileAndDirectory);
    } else {
      DeleteFile(kNewsSource);
      SyncDirectoryOf(kNewsSource);
    }
    DeleteFile(kExpiryIntentFile);
    SyncDirectoryOf(kExpiryIntentFile);
    return result.moved;
  } catch (...) {
    // Out with what is pending now, not after the undo.
    CloseAllFilesAfterError();
    try {
      SettleRewrite(intent);
    } catch (...) {
      // the intent stays behind, and the next run settles it
    }
    throw;
  }
}

}  // namespace

std::int16_t RewriteNews(const Text& separator, ExpirySurvey&& survey) {
  const std::optional<ExpiryPieces> pieces = std::move(survey.pieces);
  const std::vector<bool>& expired = survey.expired;
  return RewriteBy([&](std::int64_t appendPosition, std::optional<ReplacementFile>& kept) {
    if (pieces) {
      if (std::optional<int> source = OpenSurveyedNews(pieces->Stamp())) {
        return MoveByPieces(*source, *pieces, expired, appendPosition, kept);
      }
    }
    return MoveItems(separator, expired, appendPosition, kept);
  });
}

void ArchiveItem(std::string_view archived, std::string_view kept) {
  RewriteBy([&](std::int64_t appendPosition, std::optional<ReplacementFile>& keptFile) {
    int archive = AvailableFileNumber();
    OpenByteFile(kArchive, archive);
    SetPosition(archive, appendPosition);
    WriteBytes(archive, archived);
    FlushFile(archive);
    CloseFile(archive);
    if (!kept.empty()) {
      keptFile.emplace(ResolveName(kNewsSource), kRewrittenNewsFile);
      keptFile->Write(kept);
      keptFile->Flush();
    }
    return MoveResult{1, !kept.empty()};
  });
}

Text EncodeExpiryIntent(const ExpiryIntent& intent) {
  Text bytes(kIntentHeading);
  bytes += kLineEnd;
  bytes += "position " + std::to_string(intent.appendPosition) + "\r\n";
  bytes += "archive " + std::to_string(intent.archiveExisted ? 1 : 0) + "\r\n";
  bytes += "device " + std::to_string(intent.newsDevice) + "\r\n";
  bytes += "inode " + std::to_string(intent.newsInode) + "\r\n";
  bytes += "bytes " + std::to_string(intent.replacedBytes.size()) + "\r\n";
  bytes += intent.replacedBytes;
  bytes += "\r\nend\r\n";
  return bytes;
}

std::optional<ExpiryIntent> DecodeExpiryIntent(const Text& bytes) {
  std::string_view view(bytes);
  std::string_view heading = view.substr(0, kIntentHeading.size() + kLineEnd.size());
  if (heading != Text(kIntentHeading) + Text(kLineEnd)) return std::nullopt;
  std::size_t pos = heading.size();
  ExpiryIntent intent;
  int archiveExisted = 0;
  std::size_t length = 0;
  if (!ReadField(view, pos, "position", intent.appendPosition) ||
      !ReadField(view, pos, "archive", archiveExisted) ||
      !ReadField(view, pos, "device", intent.newsDevice) ||
      !ReadField(view, pos, "inode", intent.newsInode) || !ReadField(view, pos, "bytes", length) ||
      length > view.size() - pos || intent.appendPosition < 1) {
    return std::nullopt;
  }
  intent.archiveExisted = archiveExisted == 1;
  intent.replacedBytes = Text(view.substr(pos, length));
  // Only the whole file, to its last byte, is an intent.
  if (EncodeExpiryIntent(intent) != bytes) return std::nullopt;
  return intent;
}

void ExpireOldNews() { ExpireOldNews(SeparatorText(ReadSettings())); }

void ExpireOldNews(const Text& separator) {
  ExpiryPlan plan = PlanExpiry(separator, nullptr, SurveyPieces::kForRewrite);
  if (!plan.newsExists) return;
  if (plan.stop) throw *plan.stop;
  std::int16_t moved = 0;
  if (plan.rewrite) {
    moved = RewriteNews(separator, std::move(plan.survey));
  }
  SetForeground(kLightRed);
  WriteText("DONE ");
  SetForeground(kLightCyan);
  WriteLine(NumberText(moved) + " News items deleted");
  SetForeground(kBrightWhite);
}

OwnFileState RefuseForeignIntent() {
  // The intent is the run's own: one that is no regular file, or that another user
  // left, is no intent of a run's and is refused before anything changes.
  OwnFileState state = OwnFileStateOf(kExpiryIntentFile);
  if (state.exists && (!state.regular || (state.owner != geteuid() && state.owner != 0))) {
    const ResolvedName name = ResolveName(kExpiryIntentFile);
    ErrorStop(kPathFileAccessError,
              {DisplayName(name), 0, 0,
               state.regular ? "belongs to another user, so it is no intent of this run's; "
                               "remove it if no run of heraldn left it"
                             : "is no regular file, so it is no intent of this run's; remove it"});
  }
  return state;
}

void RecoverInterruptedExpiry() {
  if (!RefuseForeignIntent().exists) return;
  std::optional<ExpiryIntent> intent = DecodeExpiryIntent(ReadFileBytes(kExpiryIntentFile, 1));
  if (intent) {
    SettleRewrite(*intent);
    return;
  }
  // Cut short while it was being written, so the append had not begun.
  RemoveOwnFile(kRewrittenNewsFile);
  DeleteFile(kExpiryIntentFile);
  SyncDirectoryOf(kExpiryIntentFile);
}

}  // namespace heraldn
