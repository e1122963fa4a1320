#include "bulletin/bulletin_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bulletin/ansi_colour.h"
#include "bulletin/header_box.h"
#include "bulletin/markup.h"
#include "config/board_files.h"
#include "news/news_source.h"
#include "support/console.h"
#include "support/file_names.h"
#include "support/files.h"
#include "support/run_error.h"

namespace heraldn {

namespace {

constexpr std::string_view kLineEnd = " \r\n";
constexpr std::string_view kPausePrompt = "                     Press <ENTER> to continue ";
constexpr std::string_view kTemporarySuffix = "~new";
constexpr std::int16_t kPauseColour = 137;
constexpr std::int16_t kYes = -1;
constexpr int kBackgroundBase = 40;

Text BulletinName(const SettingsRecord& settings, const FixedField<3>& extension) {
  return Trim(settings.outputPath.GetText()) + "." + Trim(extension.GetText());
}

// The headline and the date line, trimmed, four blanks between them.
Text HeaderText(const NewsItemRecord& item) {
  Text text(TrimView(item.headline.View()));
  text += "    ";
  text += TrimView(item.dateLine.View());
  return text;
}

// A body slot without its trailing blanks; its leading blanks stay.
std::string_view SlotText(const NewsItemRecord& item, int slot) {
  return TrimRightView(item.bodyLines[slot].View());
}

// A bulletin written over one of these would destroy the news, the archive or the
// run's own files, or later be taken for one of them.
void RefuseBoardFileName(const Text& name) {
  for (const char* boardFile :
       {kNewsSource, kArchive, kConfigurationFile, kSettingsFile, kItemFile}) {
    if (NamesReachSameFile(name, boardFile)) ErrorStop(kBadFileName);
  }
}

// The new bulletin while it is being written: a file beside the bulletin that
// replaces it only once complete, and that is removed when the run stops first.
class TemporaryBulletin {
 public:
  explicit TemporaryBulletin(const Text& bulletinName)
      : bulletinName_(bulletinName),
        temporaryName_(ResolveName(bulletinName).path + Text(kTemporarySuffix)) {}
  TemporaryBulletin(const TemporaryBulletin&) = delete;
  TemporaryBulletin& operator=(const TemporaryBulletin&) = delete;

  ~TemporaryBulletin() {
    // Unwinding from an error stop: the old bulletin, if any, stays as it was.
    if (!replaced_ && !temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  }

  // Creates the temporary file, empty, for writing from its first byte.
  void Open() {
    // A directory of that name could never be replaced: refused as opening it would be.
    struct stat target;
    if (stat(ResolveName(bulletinName_).path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      ErrorStop(kPathFileAccessError);
    }
    // A killed run may have left one behind, in any letter case.
    while (FileExists(temporaryName_)) DeleteFile(temporaryName_);
    std::int64_t position = AppendPosition(temporaryName_);
    temporaryPath_ = ResolveName(temporaryName_).path;
    number_ = AvailableFileNumber();
    OpenByteFile(temporaryName_, number_);
    SetPosition(number_, position);
  }

  void Write(std::string_view bytes) { WriteBytes(number_, bytes); }

  // Puts the complete new bulletin in the old one's place, with the old one's
  // permissions; the existing spelling of the name is kept by the rename. A reader
  // sees the old file or the new one whole. The bulletin is not forced to disk: the
  // next run makes it again from the news, so a crash costs nothing but that.
  void ReplaceBulletin() {
    CloseFile(number_);
    struct stat old;
    if (stat(ResolveName(bulletinName_).path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        chmod(temporaryPath_.c_str(), old.st_mode & 07777) != 0) {
      FileErrorStop(errno, FileAction::kWrite);
    }
    RenameFile(temporaryName_, bulletinName_);
    replaced_ = true;
  }

 private:
  Text bulletinName_;
  Text temporaryName_;
  std::string temporaryPath_;
  int number_ = 0;
  bool replaced_ = false;
};

// The steps both writers share once the name is known: the old bulletin goes when
// there is no news, else every item of news.dat up to the first itemNumber 0 is
// written, and the console shows "Now creating NAME" and " DONE".
template <typename AppendItem>
void WriteBulletin(const SettingsRecord& settings, const Text& name, AppendItem appendItem) {
  RefuseBoardFileName(name);
  if (!FileExists(kNewsSource)) {
    if (FileExists(name)) DeleteFile(name);
    return;
  }
  WriteText("Now creating " + name);
  {
    TemporaryBulletin bulletin(name);
    bulletin.Open();
    // One open of news.dat for the whole list reads the same records as opening it
    // around each one.
    ItemRecordReader items;
    Text bytes;  // one item's bytes, its storage kept from item to item
    while (const NewsItemRecord* item = items.Next()) {
      bytes.clear();
      appendItem(bytes, settings, *item);
      bulletin.Write(bytes);
    }
    items.Close();
    bulletin.ReplaceBulletin();
  }
  CloseAllFiles();
  SetForeground(kLightRed);
  WriteLine(" DONE");
  SetForeground(kBrightWhite);
}

}  // namespace

void AppendAnsiItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item) {
  bytes += kEscape;
  // The background is written as given, without a range test: 16-bit arithmetic.
  auto background = static_cast<std::int16_t>(settings.background.Get() + kBackgroundBase);
  bytes += "[";
  bytes += DecimalText(background);
  bytes += "m";
  if (settings.clearScreen.Get() == kYes) {
    bytes += kEscape;
    bytes += "[2J ";
  }
  bytes += kLineEnd;
  AppendAnsiHeaderBox(bytes, settings.boxType.Get(), settings.boxColor.Get(),
                      settings.headerColor.Get(), settings.customBoxRow1.View(),
                      settings.customBoxRow2.View(), settings.customBoxRow3.View(),
                      HeaderText(item));
  bytes += kLineEnd;
  std::int16_t mainTextColor = settings.mainTextColor.Get();
  Text mainText = AnsiColorSequence(mainTextColor);
  for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
    bytes += mainText;
    AppendConvertedMarkup(bytes, SlotText(item, slot), mainTextColor);
    bytes += kLineEnd;
  }
  bytes += kLineEnd;
  bytes += AnsiColorSequence(kPauseColour);
  bytes += kPausePrompt;
  bytes += TrimView(settings.pauseCode.View());
  bytes += kLineEnd;
}

void AppendPlainItem(Text& bytes, const SettingsRecord& settings, const NewsItemRecord& item) {
  AppendPlainHeaderBox(bytes, settings.boxType.Get(), settings.customBoxRow1.View(),
                       settings.customBoxRow2.View(), settings.customBoxRow3.View(),
                       HeaderText(item));
  bytes += kLineEnd;
  for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
    AppendWithoutMarkup(bytes, SlotText(item, slot));
    bytes += kLineEnd;
  }
  bytes += kLineEnd;
  bytes += kPausePrompt;
  bytes += TrimView(settings.pauseCode.View());
  bytes += kLineEnd;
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

void WriteAnsiBulletin() {
  SettingsRecord settings = ReadSettings();
  WriteBulletin(settings, BulletinName(settings, settings.ansiExtension), AppendAnsiItem);
}

void WritePlainBulletin(std::int16_t bulletinKind) {
  SettingsRecord settings = ReadSettings();
  const FixedField<3>& extension =
      bulletinKind == 1 ? settings.asciiExtension : settings.textExtension;
  if (Trim(extension.GetText()).empty()) return;
  WriteBulletin(settings, BulletinName(settings, extension), AppendPlainItem);
}

}  // namespace heraldn
