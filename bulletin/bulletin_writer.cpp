#include "bulletin/bulletin_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/ansi_colour.h"
#include "bulletin/header_box.h"
#include "bulletin/markup.h"
#include "bulletin/utf8_bulletin.h"
#include "bulletin/web_bulletin.h"
#include "config/board_files.h"
#include "config/configuration.h"
#include "config/output_settings_record.h"
#include "news/news_source.h"
#include "support/console.h"
#include "support/diagnostics.h"
#include "support/file_names.h"
#include "support/file_table.h"
#include "support/ordered_work.h"
#include "support/replacement_file.h"
#include "support/run_error.h"
#include "support/whole_file.h"

namespace heraldn {

namespace {

constexpr std::string_view kLineEnd = " \r\n";
constexpr std::string_view kPausePrompt = "                     Press <ENTER> to continue ";
constexpr std::string_view kTemporarySuffix = "~new";
constexpr std::int16_t kPauseColour = 137;
constexpr int kBackgroundBase = 40;
// Items are gathered to about this many bytes before they go to the file.
constexpr std::size_t kGatheredItemBytes = 128 * 1024;

Text BulletinName(const SettingsRecord& settings, const FixedField<3>& extension) {
  return Trim(settings.outputPath.GetText()) + "." + Trim(extension.GetText());
}

std::string NewsSourceDisplayName() { return DisplayName(ResolveName(kNewsSource)); }

// While a bulletin is written, news.txt's name for warnings is looked up once: the
// board directory does not change under the writer.
class NewsNameCache {
 public:
  NewsNameCache() { current_ = this; }
  ~NewsNameCache() { current_ = nullptr; }
  NewsNameCache(const NewsNameCache&) = delete;
  NewsNameCache& operator=(const NewsNameCache&) = delete;

  static std::string Name() {
    if (current_ == nullptr) return NewsSourceDisplayName();
    if (!current_->name_) current_->name_ = NewsSourceDisplayName();
    return *current_->name_;
  }

 private:
  static inline NewsNameCache* current_ = nullptr;
  std::optional<std::string> name_;
};

constexpr std::size_t kHeaderTextCapacity =
    FixedField<80>::kWidth + 4 + FixedField<20>::kWidth;  // headline, blanks, date line
using HeaderTextBuffer = std::array<char, kHeaderTextCapacity>;

// The headline and the date line, trimmed, four blanks between them, put together
// in buffer.
std::string_view ComposeHeaderText(const NewsItemRecord& item, HeaderTextBuffer& buffer) {
  std::string_view headline = TrimView(item.headline.View());
  std::string_view dateLine = TrimView(item.dateLine.View());
  char* at = std::copy(headline.begin(), headline.end(), buffer.data());
  at = std::fill_n(at, 4, kBlank);
  at = std::copy(dateLine.begin(), dateLine.end(), at);
  return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}

// The same text; one too wide for the box stops the run, naming the item.
std::string_view HeaderText(const NewsItemRecord& item, HeaderTextBuffer& buffer) {
  std::string_view text = ComposeHeaderText(item, buffer);
  if (!HeaderTextFits(text)) {
    std::string_view headline = TrimView(item.headline.View());
    std::string_view dateLine = TrimView(item.dateLine.View());
    int number = item.itemNumber.Get();
    ErrorStop(kIllegalFunctionCall,
              {NewsSourceDisplayName(), ItemFirstLine(number), 0,
               "item " + std::to_string(number) + ": the headline and date line are " +
                   std::to_string(headline.size() + dateLine.size()) +
                   " characters together; with the four blanks the header is " +
                   std::to_string(text.size()) + " and the box holds " +
                   std::to_string(kMaxHeaderTextLength)});
  }
  return text;
}

// A body slot without its trailing blanks; its leading blanks stay.
std::string_view SlotText(const NewsItemRecord& item, int slot) {
  return TrimRightView(item.bodyLines[slot].View());
}

void WarnAboutMarkup(const NewsItemRecord& item, int slot) {
  std::string file = NewsNameCache::Name();
  if (CountIfGathered("markup", file)) return;
  int number = item.itemNumber.Get();
  int first = ItemFirstLine(number);
  Warn("markup", std::move(file), first > 0 ? first + 3 + slot : 0,
       "item " + std::to_string(number) + ": the colour markup " +
           Quoted(FirstMarkupNamingNoColour(SlotText(item, slot))) +
           " names no colour (only {10} to {15} and {**} do), so it resets the colour",
       "colour markups that name no colour");
}

// The bytes every item of a bulletin shares, made once from the settings: each item
// is then put into a buffer in a few copies, its header box and body lines between
// them. The plain bulletins' pieces hold no colour.
class ItemLayout {
 public:
  ItemLayout(const SettingsRecord& settings, bool ansi)
      : ansi_(ansi),
        box_(ChooseBoxCharacters(settings.boxType.Get(), settings.customBoxRow1.View(),
                                 settings.customBoxRow2.View(), settings.customBoxRow3.View())) {
    if (ansi) {
      opening_ += kEscape;
      // The background is written as given, without a range test: 16-bit arithmetic.
      auto background = static_cast<std::int16_t>(settings.background.Get() + kBackgroundBase);
      opening_ += "[";
      char digits[8];
      opening_.append(digits, std::to_chars(digits, digits + sizeof digits, background).ptr);
      opening_ += "m";
      if (settings.clearScreen.IsSet()) {
        opening_ += kEscape;
        opening_ += "[2J ";
      }
      opening_ += kLineEnd;
      boxColour_ = AnsiColorSequence(settings.boxColor.Get());
      headerColour_ = AnsiColorSequence(settings.headerColor.Get());
      lineStart_ = AnsiColorSequence(settings.mainTextColor.Get());
    }
    closing_ = ItemClosing(settings, ansi, true);
    std::size_t colourBytes = std::max(boxColour_.size(), headerColour_.size());
    fixedBytes_ =
        opening_.size() + MaxHeaderBoxBytes(colourBytes) + kLineEnd.size() + closing_.size();
    lineBytes_ = lineStart_.size() +
                 (ansi ? MaxConvertedBytes(FixedField<90>::kWidth, lineStart_.size())
                       : FixedField<90>::kWidth) +
                 kLineEnd.size();
  }

  // The most bytes an item of that many body lines can take.
  std::size_t MaxItemBytes(int lines = kBodySlots) const {
    return fixedBytes_ + static_cast<std::size_t>(lines) * lineBytes_;
  }

  // The item's bytes put from at on, a buffer of at least MaxItemBytes of its lines;
  // gives the position after them. A header too wide for its box stops the run.
  char* Put(char* at, const NewsItemRecord& item) const {
    HeaderTextBuffer header;
    return PutItem(at, item, HeaderText(item, header),
                   [&item](int slot) { WarnAboutMarkup(item, slot); });
  }

  // The same bytes with the header text given, telling noteUnnamed(slot) of each
  // body slot whose markup names no colour; touches nothing but memory.
  template <typename NoteUnnamed>
  char* PutItem(char* at, const NewsItemRecord& item, std::string_view headerText,
                NoteUnnamed noteUnnamed) const {
    at = PutBytes(at, opening_);
    at = PutHeaderBox(at, box_, boxColour_, headerColour_, headerText);
    at = PutBytes(at, kLineEnd);
    for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
      std::string_view line = SlotText(item, slot);
      if (ansi_) {
        at = PutBytes(at, lineStart_);
        bool allNamed = true;
        at = PutConvertedMarkup(at, line, lineStart_, allNamed);
        if (!allNamed) noteUnnamed(slot);
      } else {
        at = PutWithoutMarkup(at, line);
      }
      at = PutBytes(at, kLineEnd);
    }
    return PutBytes(at, closing_);
  }

  // The same bytes added to bytes; quietly, without the warnings of their markup.
  void Append(Text& bytes, const NewsItemRecord& item, bool quietly = false) const {
    std::size_t old = bytes.size();
    bytes.resize(old + MaxItemBytes(item.StoredLineCount()));
    try {
      char* end = bytes.data() + old;
      if (quietly) {
        HeaderTextBuffer header;
        end = PutItem(end, item, HeaderText(item, header), [](int) {});
      } else {
        end = Put(end, item);
      }
      bytes.resize(static_cast<std::size_t>(end - bytes.data()));
    } catch (...) {
      bytes.resize(old);
      throw;
    }
  }

 private:
  bool ansi_;
  BoxCharacters box_;
  Text opening_;       // the background and the clear screen, ANSI only
  Text boxColour_;     // ANSI only
  Text headerColour_;  // ANSI only
  Text lineStart_;     // the main text colour, ANSI only
  Text closing_;       // the empty line and the pause line
  std::size_t fixedBytes_ = 0;
  std::size_t lineBytes_ = 0;
};

// Whole items gathered into large writes: one goes out once the items gathered reach
// kGatheredItemBytes. The items are written from where their block made them, so a
// block stays in use until its bytes are out (OldestWaiting); Keep copies the bytes
// waiting into storage of its own, which is kept from one bulletin to the next.
class GatheredBulletin {
 public:
  GatheredBulletin(ReplacementFile& bulletin, std::size_t largestItem) : bulletin_(bulletin) {
    if (storage_.size() < kGatheredItemBytes + largestItem) {
      storage_.resize(kGatheredItemBytes + largestItem);
    }
  }
  // One item's bytes, made by the block with that number.
  void Add(std::string_view item, std::size_t block) {
    if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == item.data()) {
      pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + item.size());
    } else {
      if (!oldestWaiting_) oldestWaiting_ = block;
      pieces_.push_back(item);
    }
    used_ += item.size();
    if (used_ >= kGatheredItemBytes) WriteOut();
  }
  // The first block whose bytes wait here, if any.
  std::optional<std::size_t> OldestWaiting() const { return oldestWaiting_; }
  // The bytes waiting move to the storage of its own, so that no block holds them.
  void Keep() {
    std::size_t at = 0;
    for (std::string_view piece : pieces_) {
      if (piece.data() != storage_.data())
        std::memcpy(storage_.data() + at, piece.data(), piece.size());
      at += piece.size();
    }
    pieces_.clear();
    if (at > 0) pieces_.emplace_back(storage_.data(), at);
    oldestWaiting_.reset();
  }
  void WriteOut() {
    bulletin_.Write(std::span<const std::string_view>(pieces_));
    pieces_.clear();
    used_ = 0;
    oldestWaiting_.reset();
  }

 private:
  static inline Text storage_;
  ReplacementFile& bulletin_;
  std::vector<std::string_view> pieces_;
  std::size_t used_ = 0;
  std::optional<std::size_t> oldestWaiting_;
};

// A block of news.dat's items and the bytes a bulletin makes of them. A helper
// thread reads the block and makes the bytes, and only notes what the run must
// report (a failed read, markup that names no colour, a header too wide for its
// box); the writing thread then reports it in the items' order, as if each item had
// been made just before its bytes went out.
struct FormattedBlock {
  // Filled by each read, so left uninitialised until then.
  std::unique_ptr<NewsItemRecord[]> records{new NewsItemRecord[ItemRecordReader::kRecordsPerBlock]};
  std::int32_t number = 0;  // from 0; -1: already read
  int readError = 0;
  int items = 0;
  Text bytes;
  std::vector<std::size_t> itemEnds;
  std::vector<std::pair<int, int>> unnamed;  // item, body slot
  int stoppedAt = -1;                        // the item whose header does not fit
};

void FormatBlock(const ItemLayout& layout, FormattedBlock& block) {
  block.itemEnds.clear();
  block.unnamed.clear();
  block.stoppedAt = -1;
  std::size_t most = 0;
  for (int i = 0; i < block.items; ++i) {
    most += layout.MaxItemBytes(block.records[static_cast<std::size_t>(i)].StoredLineCount());
  }
  if (block.bytes.size() < most) block.bytes.resize(most);
  char* const start = block.bytes.data();
  char* at = start;
  for (int i = 0; i < block.items; ++i) {
    const NewsItemRecord& item = block.records[static_cast<std::size_t>(i)];
    HeaderTextBuffer header;
    std::string_view headerText = ComposeHeaderText(item, header);
    if (!HeaderTextFits(headerText)) {
      block.stoppedAt = i;
      return;
    }
    at = layout.PutItem(at, item, headerText,
                        [&block, i](int slot) { block.unnamed.emplace_back(i, slot); });
    block.itemEnds.push_back(static_cast<std::size_t>(at - start));
  }
}

// The block's reports and bytes, item by item; a header too wide stops the run there.
void DeliverBlock(const FormattedBlock& block, std::size_t number, GatheredBulletin& gathered) {
  int items = block.stoppedAt >= 0 ? block.stoppedAt : block.items;
  std::size_t from = 0;
  std::size_t note = 0;
  for (int i = 0; i < items; ++i) {
    const NewsItemRecord& item = block.records[static_cast<std::size_t>(i)];
    for (; note < block.unnamed.size() && block.unnamed[note].first == i; ++note) {
      WarnAboutMarkup(item, block.unnamed[note].second);
    }
    std::size_t end = block.itemEnds[static_cast<std::size_t>(i)];
    gathered.Add(std::string_view(block.bytes.data() + from, end - from), number);
    from = end;
  }
  if (block.stoppedAt >= 0) {
    HeaderTextBuffer header;
    HeaderText(block.records[static_cast<std::size_t>(block.stoppedAt)], header);  // stops
  }
}

bool IsLastBlock(const FormattedBlock& block) {
  return block.items < ItemRecordReader::kRecordsPerBlock;
}

// Every item of news.dat up to the first itemNumber 0, block by block. With more
// than one block and more than one processor, helper threads read and make the
// blocks ahead while this thread reports and writes them in order; blocks read past
// the end of the list are dropped unseen.
void WriteItems(ItemRecordReader& reader, const ItemLayout& layout, GatheredBulletin& gathered) {
  constexpr std::size_t kSlots = 10;
  constexpr std::size_t kMostWaiting = 4;
  std::vector<FormattedBlock> blocks(1);
  blocks[0].items = reader.NextBlock(blocks[0].records.get());
  if (IsLastBlock(blocks[0]) || OrderedWork::HelpersForThisMachine() == 0) {
    for (;;) {
      FormatBlock(layout, blocks[0]);
      DeliverBlock(blocks[0], 0, gathered);
      // The one block is made again next: its bytes still waiting move first.
      gathered.Keep();
      if (IsLastBlock(blocks[0])) return;
      blocks[0].items = reader.NextBlock(blocks[0].records.get());
    }
  }
  const RecordReadHandle items = reader.Handle();
  std::int32_t nextBlock = reader.NextBlockNumber();
  blocks[0].number = -1;
  blocks.resize(kSlots);
  OrderedWork work(OrderedWork::HelpersForThisMachine(), kSlots, [&](std::size_t slot) {
    FormattedBlock& block = blocks[slot];
    if (block.number >= 0) {
      block.readError = items.Read(block.number * ItemRecordReader::kRecordsPerBlock + 1,
                                   ItemRecordReader::kRecordsPerBlock, block.records.get());
      if (block.readError != 0) return;
      block.items = ItemRecordReader::ItemsInBlock(block.records.get());
    }
    FormatBlock(layout, block);
  });
  work.Start(0);
  std::size_t started = 1;
  for (std::size_t taken = 0;; ++taken) {
    // A block whose bytes wait to be written keeps its slot; beyond kMostWaiting such
    // blocks, their bytes are copied out so that the helpers stay ahead.
    if (auto oldest = gathered.OldestWaiting(); oldest && taken - *oldest >= kMostWaiting) {
      gathered.Keep();
    }
    const std::size_t firstInUse = gathered.OldestWaiting().value_or(taken);
    for (; started - firstInUse < kSlots; ++started) {
      FormattedBlock& block = blocks[started % kSlots];
      block.number = nextBlock++;
      block.readError = 0;
      work.Start(started % kSlots);
    }
    FormattedBlock& block = blocks[taken % kSlots];
    work.Wait(taken % kSlots);
    if (block.readError != 0) items.Fail(block.readError);
    DeliverBlock(block, taken, gathered);
    if (IsLastBlock(block)) {
      // The blocks go with this call: what waits of theirs is written now.
      gathered.WriteOut();
      return;
    }
  }
}

// How a bulletin name that reaches one of the board's own files is refused.
constexpr std::string_view kReplacesBoardFile = "would replace the board's own ";

// A name that cannot be a bulletin is the configuration's fault: the error names the
// key and its line in heraldn.cfg.
void BlameConfiguration(RunError& error, const SettingsRecord& settings, const char* extensionKey,
                        const Text& name) {
  ErrorContext& context = error.context();
  // A key that names the whole file (HTMLFILE) is the one to blame.
  const bool wholeName = std::string_view(extensionKey) == kWholeNameKey;
  Text path = wholeName ? name : Trim(settings.outputPath.GetText());
  Text extension = name.substr(name.rfind('.') + 1);
  // A "*" or "?" that only the extension holds is the extension's fault.
  bool inExtension =
      wholeName || (error.number() == kBadFileName && path.find_first_of("*?") == Text::npos &&
                    extension.find_first_of("*?") != Text::npos);
  const char* key = inExtension ? extensionKey : "PATHTOFILE";
  const Text& value = wholeName ? name : (inExtension ? extension : path);
  std::string message = std::string(key) + " " + Quoted(value) + ": ";
  if (error.number() == kPathNotFound) {
    message += "the directory of the bulletin " + Quoted(name) + " does not exist";
  } else if (error.number() == kBadFileName && context.message.rfind(kReplacesBoardFile, 0) == 0) {
    message += "the bulletin " + Quoted(name) + " " + context.message;
  } else {
    message += context.message;
  }
  context.file = kConfigurationFile;
  context.line = ConfigurationLine(key);
  if (context.line == 0) context.line = ConfigurationLine(extensionKey);
  context.message = std::move(message);
}

// A bulletin written over one of these would destroy the news, the archive or the
// run's own files, or later be taken for one of them.
void RefuseBoardFileName(const ResolvedName& name) {
  for (const char* boardFile :
       {kNewsSource, kArchive, kConfigurationFile, kSettingsFile, kItemFile}) {
    if (NamesReachSameFile(name, ResolveName(boardFile))) {
      ErrorStop(kBadFileName,
                {DisplayName(name), 0, 0, std::string(kReplacesBoardFile) + boardFile});
    }
  }
}

const char* ExtensionKey(int kind) {
  return kind == 0 ? "ANSEXT" : (kind == 1 ? "ASCIIEXT" : "TEXTEXT");
}

void WriteBulletin(const SettingsRecord& settings, const char* extensionKey, const Text& nameText,
                   bool ansi) {
  WriteBulletinFile(settings, extensionKey, nameText,
                    [&](ItemRecordReader& items, ReplacementFile& bulletin) {
                      NewsNameCache newsName;
                      const ItemLayout layout(settings, ansi);
                      GatheredBulletin gathered(bulletin, layout.MaxItemBytes());
                      WriteItems(items, layout, gathered);
                      gathered.WriteOut();
                    });
}

}  // namespace

ResolvedName BulletinTarget(const SettingsRecord& settings, const char* key, const Text& nameText) {
  try {
    ResolvedName name = ResolveName(nameText);
    RefuseBoardFileName(name);
    return name;
  } catch (RunError& error) {
    BlameConfiguration(error, settings, key, nameText);
    throw;
  }
}

void WriteBulletinFile(const SettingsRecord& settings, const char* key, const Text& nameText,
                       const std::function<void(ItemRecordReader&, ReplacementFile&)>& contents) {
  const ResolvedName name = BulletinTarget(settings, key, nameText);
  if (!FileExists(kNewsSource)) {
    if (FileExists(name)) DeleteFile(name);
    return;
  }
  WriteText("Now creating " + nameText);
  {
    std::optional<ReplacementFile> created;
    try {
      created.emplace(name, Text(LastComponent(name)) + Text(kTemporarySuffix));
    } catch (RunError& error) {
      if (error.number() == kPathNotFound) BlameConfiguration(error, settings, key, nameText);
      throw;
    }
    ReplacementFile& bulletin = *created;
    // One open of news.dat for the whole list reads the same records as opening it
    // around each one.
    ItemRecordReader items;
    contents(items, bulletin);
    items.Close();
    // Not forced to disk: the next run makes it again from the news.
    bulletin.Commit(ReplacementFile::Durability::kRenameOnly);
  }
  CloseAllFiles();
  SetForeground(kLightRed);
  WriteLine(" DONE");
  SetForeground(kBrightWhite);
}

Text ItemClosing(const SettingsRecord& settings, bool ansi, bool withPauseCode) {
  Text closing(kLineEnd);
  if (ansi) closing += AnsiColorSequence(kPauseColour);
  closing += kPausePrompt;
  if (withPauseCode) closing += TrimView(settings.pauseCode.View());
  closing += kLineEnd;
  return closing;
}

void CheckAnsiItem(const NewsItemRecord& item) {
  HeaderTextBuffer header;
  HeaderText(item, header);
  for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
    if (!FirstMarkupNamingNoColour(SlotText(item, slot)).empty()) WarnAboutMarkup(item, slot);
  }
}

void AppendAnsiItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item) {
  ItemLayout(settings, true).Append(bytes, item);
}

void AppendPlainItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item) {
  ItemLayout(settings, false).Append(bytes, item);
}

void AppendAnsiItemQuietly(Text& bytes, const SettingsRecord& settings,
                           const NewsItemRecord& item) {
  ItemLayout(settings, true).Append(bytes, item, true);
}

Text FormatAnsiItem(const SettingsRecord& settings, const NewsItemRecord& item) {
  Text bytes;
  AppendAnsiItem(bytes, settings, item);
  return bytes;
}

Text FormatPlainItem(const SettingsRecord& settings, const NewsItemRecord& item) {
  Text bytes;
  AppendPlainItem(bytes, settings, item);
  return bytes;
}

Text CheckBulletin(const SettingsRecord& settings, int kind, bool news, ErrorCollector* collector) {
  const FixedField<3>& extension = kind == 0   ? settings.ansiExtension
                                   : kind == 1 ? settings.asciiExtension
                                               : settings.textExtension;
  if (kind != 0 && Trim(extension.GetText()).empty()) return "";
  Text nameText = BulletinName(settings, extension);
  CheckBulletinFile(settings, ExtensionKey(kind), nameText, news, collector);
  return nameText;
}

void CheckBulletinFile(const SettingsRecord& settings, const char* key, const Text& nameText,
                       bool news, ErrorCollector* collector) {
  try {
    const ResolvedName name = BulletinTarget(settings, key, nameText);
    if (!news) {
      if (FileExists(name)) CheckDeletable(name);
      return;
    }
    ReplacementFile::CheckTarget(name);
    const ResolvedName temporary =
        ResolveBeside(name, Text(LastComponent(name)) + Text(kTemporarySuffix));
    CheckOwnFileRemovable(temporary);
    if (!name.directoryFound || !DirectoryOfExists(name)) {
      RunError missing(kPathNotFound, {DisplayName(temporary), 0, ENOENT, ""}, SourcePlace::Here());
      BlameConfiguration(missing, settings, key, nameText);
      throw missing;
    }
  } catch (const RunError& error) {
    StopOrCollect(collector, error);
  }
}

void WriteAnsiBulletin() {
  SettingsRecord settings = ReadSettings();
  WriteBulletin(settings, "ANSEXT", BulletinName(settings, settings.ansiExtension), true);
  // The files made from the ANSI bulletin's bytes, for today's callers.
  OutputSettingsRecord outputs = ReadOutputSettings();
  WriteUtf8Bulletin(settings, outputs);
  WriteWebPage(settings, outputs);
}

void WritePlainBulletin(std::int16_t bulletinKind) {
  SettingsRecord settings = ReadSettings();
  const FixedField<3>& extension =
      bulletinKind == 1 ? settings.asciiExtension : settings.textExtension;
  if (Trim(extension.GetText()).empty()) return;
  WriteBulletin(settings, bulletinKind == 1 ? "ASCIIEXT" : "TEXTEXT",
                BulletinName(settings, extension), false);
}

}  // namespace heraldn
