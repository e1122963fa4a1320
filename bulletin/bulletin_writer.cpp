#include "bulletin/bulletin_writer.h"

#include <string>

#include "bulletin/ansi_colour.h"
#include "bulletin/header_box.h"
#include "bulletin/markup.h"
#include "config/board_files.h"
#include "news/news_source.h"
#include "support/console.h"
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
void RefuseBoardFileName(const ResolvedName& name) {
  for (const char* boardFile :
       {kNewsSource, kArchive, kConfigurationFile, kSettingsFile, kItemFile}) {
    if (NamesReachSameFile(name, ResolveName(boardFile))) {
      ErrorStop(kBadFileName,
                {DisplayName(name), 0, 0,
                 "the bulletin would replace the board's own " + std::string(boardFile)});
    }
  }
}

// The steps both writers share once the name is known: the old bulletin goes when
// there is no news, else every item of news.dat up to the first itemNumber 0 is
// written, and the console shows "Now creating NAME" and " DONE".
template <typename AppendItem>
void WriteBulletin(const SettingsRecord& settings, const Text& nameText, AppendItem appendItem) {
  const ResolvedName name = ResolveName(nameText);
  RefuseBoardFileName(name);
  if (!FileExists(kNewsSource)) {
    if (FileExists(name)) DeleteFile(name);
    return;
  }
  WriteText("Now creating " + nameText);
  {
    ReplacementFile bulletin(name, Text(LastComponent(name)) + Text(kTemporarySuffix));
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
    // Not forced to disk: the next run makes it again from the news.
    bulletin.Commit(ReplacementFile::Durability::kRenameOnly);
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
