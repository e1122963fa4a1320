#include "bulletin/bulletin_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "bulletin/ansi_colour.h"
#include "bulletin/header_box.h"
#include "bulletin/markup.h"
#include "config/board_files.h"
#include "config/configuration.h"
#include "news/news_source.h"
#include "support/console.h"
#include "support/diagnostics.h"
#include "support/file_names.h"
#include "support/file_table.h"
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
// in buffer; a text too wide for the box stops the run, naming the item.
std::string_view HeaderText(const NewsItemRecord& item, HeaderTextBuffer& buffer) {
  std::string_view headline = TrimView(item.headline.View());
  std::string_view dateLine = TrimView(item.dateLine.View());
  char* at = std::copy(headline.begin(), headline.end(), buffer.data());
  at = std::fill_n(at, 4, kBlank);
  at = std::copy(dateLine.begin(), dateLine.end(), at);
  std::string_view text(buffer.data(), static_cast<std::size_t>(at - buffer.data()));
  if (!HeaderTextFits(text)) {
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
    closing_ += kLineEnd;
    if (ansi) closing_ += AnsiColorSequence(kPauseColour);
    closing_ += kPausePrompt;
    closing_ += TrimView(settings.pauseCode.View());
    closing_ += kLineEnd;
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
    std::string_view headerText = HeaderText(item, header);
    at = PutBytes(at, opening_);
    at = PutHeaderBox(at, box_, boxColour_, headerColour_, headerText);
    at = PutBytes(at, kLineEnd);
    for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
      std::string_view line = SlotText(item, slot);
      if (ansi_) {
        at = PutBytes(at, lineStart_);
        bool allNamed = true;
        at = PutConvertedMarkup(at, line, lineStart_, allNamed);
        if (!allNamed) WarnAboutMarkup(item, slot);
      } else {
        at = PutWithoutMarkup(at, line);
      }
      at = PutBytes(at, kLineEnd);
    }
    return PutBytes(at, closing_);
  }

  // The same bytes added to bytes.
  void Append(Text& bytes, const NewsItemRecord& item) const {
    std::size_t old = bytes.size();
    bytes.resize(old + MaxItemBytes(item.StoredLineCount()));
    try {
      bytes.resize(static_cast<std::size_t>(Put(bytes.data() + old, item) - bytes.data()));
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

// How a bulletin name that reaches one of the board's own files is refused.
constexpr std::string_view kReplacesBoardFile = "would replace the board's own ";

// A name that cannot be a bulletin is the configuration's fault: the error names the
// key and its line in heraldn.cfg.
void BlameConfiguration(RunError& error, const SettingsRecord& settings, const char* extensionKey,
                        const Text& name) {
  ErrorContext& context = error.context();
  Text path = Trim(settings.outputPath.GetText());
  Text extension = name.substr(name.rfind('.') + 1);
  // A "*" or "?" that only the extension holds is the extension's fault.
  bool inExtension = error.number() == kBadFileName && path.find_first_of("*?") == Text::npos &&
                     extension.find_first_of("*?") != Text::npos;
  const char* key = inExtension ? extensionKey : "PATHTOFILE";
  const Text& value = inExtension ? extension : path;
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

// The steps both writers share once the name is known: the old bulletin goes when
// there is no news, else every item of news.dat up to the first itemNumber 0 is
// written, and the console shows "Now creating NAME" and " DONE".
// The bulletin's name resolved once; a name that cannot be a bulletin is blamed on
// the configuration.
ResolvedName BulletinTarget(const SettingsRecord& settings, const char* extensionKey,
                            const Text& nameText) {
  try {
    ResolvedName name = ResolveName(nameText);
    RefuseBoardFileName(name);
    return name;
  } catch (RunError& error) {
    BlameConfiguration(error, settings, extensionKey, nameText);
    throw;
  }
}

const char* ExtensionKey(int kind) {
  return kind == 0 ? "ANSEXT" : (kind == 1 ? "ASCIIEXT" : "TEXTEXT");
}

void WriteBulletin(const SettingsRecord& settings, const char* extensionKey, const Text& nameText,
                   bool ansi) {
  const ResolvedName name = BulletinTarget(settings, extensionKey, nameText);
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
      if (error.number() == kPathNotFound)
        BlameConfiguration(error, settings, extensionKey, nameText);
      throw;
    }
    ReplacementFile& bulletin = *created;
    // One open of news.dat for the whole list reads the same records as opening it
    // around each one.
    ItemRecordReader items;
    NewsNameCache newsName;
    const ItemLayout layout(settings, ansi);
    // Whole items gathered into large writes, each put where it goes; the storage is
    // kept from one bulletin to the next.
    static Text buffer;
    if (buffer.size() < kGatheredItemBytes + layout.MaxItemBytes()) {
      buffer.resize(kGatheredItemBytes + layout.MaxItemBytes());
    }
    char* const start = buffer.data();
    char* at = start;
    while (const NewsItemRecord* item = items.Next()) {
      at = layout.Put(at, *item);
      if (static_cast<std::size_t>(at - start) >= kGatheredItemBytes) {
        bulletin.Write(std::string_view(start, static_cast<std::size_t>(at - start)));
        at = start;
      }
    }
    bulletin.Write(std::string_view(start, static_cast<std::size_t>(at - start)));
    items.Close();
    // Not forced to disk: the next run makes it again from the news.
    bulletin.Commit(ReplacementFile::Durability::kRenameOnly);
  }
  CloseAllFiles();
  SetForeground(kLightRed);
  WriteLine(" DONE");
  SetForeground(kBrightWhite);
}

}  // namespace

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
  try {
    const ResolvedName name = BulletinTarget(settings, ExtensionKey(kind), nameText);
    if (!news) {
      if (FileExists(name)) CheckDeletable(name);
      return nameText;
    }
    ReplacementFile::CheckTarget(name);
    const ResolvedName temporary =
        ResolveBeside(name, Text(LastComponent(name)) + Text(kTemporarySuffix));
    CheckOwnFileRemovable(temporary);
    if (!name.directoryFound || !DirectoryOfExists(name)) {
      RunError missing(kPathNotFound, {DisplayName(temporary), 0, ENOENT, ""}, SourcePlace::Here());
      BlameConfiguration(missing, settings, ExtensionKey(kind), nameText);
      throw missing;
    }
  } catch (const RunError& error) {
    StopOrCollect(collector, error);
  }
  return nameText;
}

void WriteAnsiBulletin() {
  SettingsRecord settings = ReadSettings();
  WriteBulletin(settings, "ANSEXT", BulletinName(settings, settings.ansiExtension), true);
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
