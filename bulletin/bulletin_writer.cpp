/*
 * Turns one table row into a finished file: the name is resolved and checked, the bytes go into a
 * replacement file, and a commit puts that file in place. The bytes come from one of three
 * sources, tried in order: a file made ahead, a copy of an earlier bulletin with the same bytes,
 * or the items read through the row's format. SharedByBulletins carries the first two from one
 * bulletin to the next, so rows must be written in table order with the same object. CheckBulletin
 * and AnsiItems go through the same refusals and reports without writing a bulletin.
 */
#include "bulletin/bulletin_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/block_writer.h"
#include "bulletin/bulletin_target.h"
#include "bulletin/header_box.h"
#include "bulletin/item_format.h"
#include "bulletin/markup.h"
#include "config/board_files.h"
#include "config/configuration.h"
#include "config/output_settings_record.h"
#include "news/news_source.h"
#include "support/access/file_names.h"
#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/file_table.h"
#include "support/files/replacement_file.h"
#include "support/files/whole_file.h"
#include "support/os/fd.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

std::string NewsSourceDisplayName() { return DisplayName(ResolveName(kNewsSource)); }

// What the writer says of an item, naming it in news.txt. news.txt's name for
// warnings is looked up once: the board directory does not change under the writer.
class NewsReports final : public ItemReports {
 public:
  // The name is resolved at the first warning, so a run without warnings never looks it up. Where
  // CountIfGathered answers true, the line number and the message are not worked out at all.
  void MarkupNamesNoColour(const NewsItemRecord& item, int slot) override {
    if (!newsName_) newsName_ = NewsSourceDisplayName();
    if (CountIfGathered("markup", *newsName_)) return;
    int number = item.itemNumber.Get();
    int first = ItemFirstLine(number);
    Warn("markup", *newsName_, first > 0 ? first + 3 + slot : 0,
         MarkupNamingNoColourMessage(number, FirstMarkupNamingNoColour(SlotText(item, slot))),
         "colour markups that name no colour");
  }

  // Must not return: Append and Check go on as if the header fitted once this call is behind them.
  [[noreturn]] void HeaderTooWide(const NewsItemRecord& item) override {
    int number = item.itemNumber.Get();
    ErrorStop(kIllegalFunctionCall,
              {NewsSourceDisplayName(), ItemFirstLine(number), 0, HeaderBoxProblem(item)});
  }

 private:
  std::optional<std::string> newsName_;
};

// The bytes of a bulletin this run wrote, as they stand, to file.
void CopyBulletin(const ResolvedName& from, ReplacementFile& file) {
  Fd source(open(from.path.c_str(), O_RDONLY | O_CLOEXEC | OpenFlagsFor(from)));
  // errno is read straight after the failed open, before another call can change it.
  if (!source) FileErrorStop(errno, FileAction::kOpen, from, SourcePlace::Here());
  file.CopyFrom(source.get(), from);
}

}  // namespace

SharedByBulletins::SharedByBulletins() = default;

SharedByBulletins::~SharedByBulletins() = default;

// The pointer leads into written_, so a later Add may leave it dangling; use it before the
// bulletin being written is added.
const ResolvedName* SharedByBulletins::SameBytesAs(const BulletinFormat& bulletin) const {
  for (const Written& earlier : written_) {
    if (earlier.row->SameBytesAs(bulletin)) return &earlier.name;
  }
  return nullptr;
}

// Keeps the row's address, not a copy, so the row must outlive this object.
void SharedByBulletins::Add(const BulletinFormat& bulletin, const ResolvedName& name) {
  written_.push_back({&bulletin, name});
}

namespace {

void WriteBulletinFrom(const BoardSettings& board, const BulletinFormat& bulletin,
                       SharedByBulletins* shared) {
  const SettingsRecord& settings = board.settings;
  const OutputSettingsRecord& outputs = board.outputs;
  const Text nameText = bulletin.NameIn(settings, outputs);
  if (nameText.empty()) return;
  // Resolved before the deletion below, so a refused name stops the run while the file it reaches
  // is still there.
  const ResolvedName name = BulletinTarget(settings, outputs, bulletin, nameText);
  if (!FileExists(kNewsSource)) {
    if (FileExists(name)) DeleteFile(name);
    return;
  }
  WriteText("Now creating " + nameText);
  {
    // Take may wait here for a job still running. A null result, also the case without shared,
    // means this turn makes its own file.
    std::unique_ptr<ReplacementFile> created =
        shared != nullptr ? shared->ahead().Take(bulletin, board, name) : nullptr;
    const bool madeAhead = created != nullptr;
    try {
      if (!madeAhead) created = std::make_unique<ReplacementFile>(name, TemporaryName(name));
    } catch (RunError& error) {
      // Only a missing path is put down to the configuration; other errors pass on unchanged. The
      // catch is by reference, so the rethrown error carries what was added.
      if (error.number() == kPathNotFound) BlameConfiguration(error, settings, bulletin, nameText);
      throw;
    }
    ReplacementFile& file = *created;
    if (madeAhead) {
      // Its bytes are in the file already, made as this turn would make them.
    } else if (const ResolvedName* same =
                   shared != nullptr ? shared->SameBytesAs(bulletin) : nullptr) {
      // A format is the same bytes from the same settings and items, and what the
      // items could stop or warn at, the bulletin written before met already.
      CopyBulletin(*same, file);
    } else {
      // One open of news.dat for the whole list reads the same records as opening it
      // around each one.
      ItemRecordReader items;
      NewsReports reports;
      const std::unique_ptr<ItemFormat> format = bulletin.makeFormat(settings, outputs);
      // Comes after the reader is open, whose size and descriptor the plan needs, and before the
      // first write, so that the jobs run while this bulletin is written.
      if (shared != nullptr) shared->ahead().Start(bulletin, board, items);
      file.Write(format->Prologue());
      if (bulletin.makeBytes != nullptr) {
        const std::unique_ptr<BulletinBytes> bytes = bulletin.makeBytes(settings, file);
        WriteItems(items, *format, reports, *bytes);
        // Prologue and epilogue go straight to the file, past bytes, so Finish has to come before
        // the epilogue is written.
        bytes->Finish();
      } else {
        WriteItems(items, *format, reports, file);
      }
      file.Write(format->Epilogue());
      items.Close();
    }
    // Not forced to disk: the next run makes it again from the news.
    file.Commit(ReplacementFile::Durability::kRenameOnly);
  }
  // Added only after the commit, since a later bulletin may open this name and copy it.
  if (shared != nullptr) shared->Add(bulletin, name);
  CloseAllFiles();
  SetForeground(kLightRed);
  WriteLine(" DONE");
  SetForeground(kBrightWhite);
}

}  // namespace

void WriteBulletinStage(std::span<const BulletinFormat> stage, SharedByBulletins* shared) {
  const BoardSettings board = StageReadsOutputs(stage)
                                  ? ReadSettingsAndOutputs()
                                  : BoardSettings{ReadSettings(), OutputSettingsRecord::None()};
  for (const BulletinFormat& bulletin : stage) WriteBulletinFrom(board, bulletin, shared);
}

void WriteBulletin(const BulletinFormat& bulletin, SharedByBulletins* shared) {
  // The span covers the caller's own row, not a copy: BulletinsAhead tells rows apart by address.
  WriteBulletinStage(std::span<const BulletinFormat>(&bulletin, 1), shared);
}

// Follows the writer's order of refusals; the first one met ends the check of this bulletin. Where
// StopOrCollect returns, the name is still returned, so the result alone does not tell a refusal.
Text CheckBulletin(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                   const BulletinFormat& bulletin, bool news, ErrorCollector* collector) {
  Text nameText = bulletin.NameIn(settings, outputs);
  if (nameText.empty()) return "";
  try {
    const ResolvedName name = BulletinTarget(settings, outputs, bulletin, nameText);
    if (!news) {
      // Without news the writer's only act is to delete an old bulletin, so only that is checked.
      if (FileExists(name)) CheckDeletable(name);
      return nameText;
    }
    if (bulletin.checkMore != nullptr) bulletin.checkMore();
    ReplacementFile::CheckTarget(name);
    const ResolvedName temporary = ResolveBeside(name, TemporaryName(name));
    CheckOwnFileRemovable(temporary);
    if (!name.directoryFound || !DirectoryOfExists(name)) {
      // Names the temporary file, not the bulletin, because that is the file the writer would
      // create first.
      RunError missing(kPathNotFound, {DisplayName(temporary), 0, ENOENT, ""}, SourcePlace::Here());
      BlameConfiguration(missing, settings, bulletin, nameText);
      throw missing;
    }
  } catch (const RunError& error) {
    StopOrCollect(collector, error);
  }
  return nameText;
}

std::string HeaderBoxProblem(const NewsItemRecord& item) {
  HeaderTextBuffer header;
  std::string_view text = ComposeHeaderText(item, header);
  if (HeaderTextFits(text)) return {};
  std::string_view headline = TrimView(item.headline.View());
  std::string_view dateLine = TrimView(item.dateLine.View());
  // A headline of 50 and a date line of 30 give 80 together, and 84 with the blanks.
  return "item " + std::to_string(item.itemNumber.Get()) + ": the headline and date line are " +
         std::to_string(headline.size() + dateLine.size()) +
         " characters together; with the four blanks the header is " + std::to_string(text.size()) +
         " and the box holds " + std::to_string(kMaxHeaderTextLength);
}

AnsiItems::AnsiItems(const SettingsRecord& settings)
    : format_(AnsiItemFormat(settings)), reports_(std::make_unique<NewsReports>()) {}

AnsiItems::~AnsiItems() = default;

void AnsiItems::Check(const NewsItemRecord& item) {
  HeaderTextBuffer header;
  // The stop comes before the scan, so an item too wide for its box gives no colour warnings.
  if (!HeaderTextFits(ComposeHeaderText(item, header))) reports_->HeaderTooWide(item);
  // A markup ends in "}", never a blank, so a slot's trailing blanks hold none: the
  // slot is scanned as it stands, untrimmed.
  for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
    if (!FirstMarkupNamingNoColour(item.bodyLines[slot].View()).empty()) {
      reports_->MarkupNamesNoColour(item, slot);
    }
  }
}

void AnsiItems::Append(Text& bytes, const NewsItemRecord& item) {
  unnamedSlots_.clear();
  const std::size_t old = bytes.size();
  // Room for the largest possible item is made first, as Put writes through a bare pointer. With
  // 1000 bytes present, a maximum of 500 and 320 written, the size goes to 1500 and then back to
  // 1320.
  bytes.resize(old + format_->MaxItemBytes(item.StoredLineCount()));
  char* end = format_->Put(bytes.data() + old, item, unnamedSlots_);
  if (end == nullptr) {
    // Cut back before the stop, so the caller's text is left with complete items only.
    bytes.resize(old);
    reports_->HeaderTooWide(item);
  }
  bytes.resize(static_cast<std::size_t>(end - bytes.data()));
  for (int slot : unnamedSlots_) reports_->MarkupNamesNoColour(item, slot);
}

}  // namespace heraldn
