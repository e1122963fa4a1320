// Every bulletin of a run, in the order the run writes them: one row a bulletin, which
// the run, its status screen and the check loop over. A new bulletin is a row here
// and an ItemFormat.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "bulletin/block_writer.h"
#include "bulletin/item_format.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/files/replacement_file.h"
#include "support/text/text.h"

namespace heraldn {

struct BulletinFormat;

// PATHTOFILE "." the row's extension, both trimmed; "" when the extension is empty
// and the row is not written without one.
Text NameFromExtension(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                       const BulletinFormat& row);

// The rows' item formats, made from both records of heraldn.dat.
std::unique_ptr<ItemFormat> AnsiRowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& outputs);
std::unique_ptr<ItemFormat> PlainRowFormat(const SettingsRecord& settings,
                                           const OutputSettingsRecord& outputs);
// The UTF-8 variant (PATHTOFILE "." UTF8EXT) and the web page (HTMLFILE); "" when
// not asked for.
std::unique_ptr<ItemFormat> Utf8RowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& outputs);
Text Utf8RowName(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                 const BulletinFormat& row);
std::unique_ptr<ItemFormat> PageRowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& outputs);
Text PageRowName(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                 const BulletinFormat& row);
std::unique_ptr<BulletinBytes> PageRowBytes(const SettingsRecord& settings, ReplacementFile& file);
void CheckPageRow();

struct BulletinFormat {
  // The heraldn.cfg key of the extension (of the whole name, for the web page), named
  // in messages.
  const char* extensionKey;
  // The extension's field in heraldn.dat, shown on the status screen when set;
  // nullptr for a bulletin that a name function of its own names.
  FixedField<3> SettingsRecord::*extension;
  // Whether an empty extension still writes the bulletin (its name then ends in ".").
  bool writtenWithEmptyExtension;
  // The bytes of its items, made from the settings.
  std::unique_ptr<ItemFormat> (*makeFormat)(const SettingsRecord& settings,
                                            const OutputSettingsRecord& outputs);
  // Its name as the run builds it, "" when the settings ask for no such bulletin.
  Text (*name)(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
               const BulletinFormat& row) = &NameFromExtension;
  // What its items' bytes go through on the way to its file; nullptr: straight in.
  std::unique_ptr<BulletinBytes> (*makeBytes)(const SettingsRecord& settings,
                                              ReplacementFile& file) = nullptr;
  // Whether its name is the whole of its key's value, not PATHTOFILE and an extension.
  bool wholeName = false;
  // For a check: what else writing it would warn of; nullptr: nothing.
  void (*checkMore)() = nullptr;
  // Whether it is written in the stage of the row before, from the same settings read,
  // as what is made from that row's bulletin.
  bool inStageBefore = false;

  Text NameIn(const SettingsRecord& settings, const OutputSettingsRecord& outputs) const {
    return name(settings, outputs, *this);
  }
  // Whether other's bytes are this row's, from the same settings and items: the same
  // format and the same way into the file.
  bool SameBytesAs(const BulletinFormat& other) const {
    return makeFormat == other.makeFormat && makeBytes == other.makeBytes;
  }
};

// The UTF-8 variant and the web page follow the ANSI bulletin they are made from.
inline constexpr std::array kBulletinFormats{
    BulletinFormat{"ANSEXT", &SettingsRecord::ansiExtension, true, &AnsiRowFormat},
    BulletinFormat{.extensionKey = "UTF8EXT",
                   .extension = nullptr,
                   .writtenWithEmptyExtension = false,
                   .makeFormat = &Utf8RowFormat,
                   .name = &Utf8RowName,
                   .inStageBefore = true},
    BulletinFormat{.extensionKey = "HTMLFILE",
                   .extension = nullptr,
                   .writtenWithEmptyExtension = false,
                   .makeFormat = &PageRowFormat,
                   .name = &PageRowName,
                   .makeBytes = &PageRowBytes,
                   .wholeName = true,
                   .checkMore = &CheckPageRow,
                   .inStageBefore = true},
    BulletinFormat{"ASCIIEXT", &SettingsRecord::asciiExtension, false, &PlainRowFormat},
    BulletinFormat{"TEXTEXT", &SettingsRecord::textExtension, false, &PlainRowFormat},
};

// The run's bulletin stages in order: each a row and the rows written in its stage.
std::vector<std::span<const BulletinFormat>> BulletinStages();
// Whether a stage reads record 2 of heraldn.dat: only a bulletin named by a key of
// its own needs it, so a stage of the others reads heraldn.dat as it always has.
bool StageReadsOutputs(std::span<const BulletinFormat> stage);
// What a stage's turns read of board: its outputs only where the stage reads them.
BoardSettings StageSettings(std::span<const BulletinFormat> stage, const BoardSettings& board);

}  // namespace heraldn
