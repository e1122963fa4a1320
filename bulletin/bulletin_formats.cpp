/*
 * Names a bulletin from its row, makes the ANSI and plain formats, and cuts kBulletinFormats into
 * stages. Each stage is a span over that constant table, not a copy, and its rows decide whether
 * the output settings go with it.
 */
#include "bulletin/bulletin_formats.h"

namespace heraldn {

Text NameFromExtension(const SettingsRecord& settings, const OutputSettingsRecord& /*outputs*/,
                       const BulletinFormat& row) {
  Text extension = Trim((settings.*row.extension).GetText());
  if (extension.empty() && !row.writtenWithEmptyExtension) return "";
  return Trim(settings.outputPath.GetText()) + "." + extension;
}

std::unique_ptr<ItemFormat> AnsiRowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& /*outputs*/) {
  return AnsiItemFormat(settings);
}

std::unique_ptr<ItemFormat> PlainRowFormat(const SettingsRecord& settings,
                                           const OutputSettingsRecord& /*outputs*/) {
  return PlainItemFormat(settings);
}

std::vector<std::span<const BulletinFormat>> BulletinStages() {
  std::vector<std::span<const BulletinFormat>> stages;
  for (std::size_t row = 0; row < kBulletinFormats.size(); ++row) {
    // The first row opens a stage whatever its flag, since back() needs a stage to exist.
    if (stages.empty() || !kBulletinFormats[row].inStageBefore) {
      stages.emplace_back(&kBulletinFormats[row], 1);
    } else {
      // A stage's rows are neighbours in the table, so one more element takes in this row: the
      // five rows give stages of 3, 1 and 1.
      stages.back() =
          std::span<const BulletinFormat>(stages.back().data(), stages.back().size() + 1);
    }
  }
  return stages;
}

bool StageReadsOutputs(std::span<const BulletinFormat> stage) {
  for (const BulletinFormat& bulletin : stage) {
    // One such row is enough: UTF8EXT makes the whole ANSI stage read them.
    if (bulletin.extension == nullptr) return true;
  }
  return false;
}

BoardSettings StageSettings(std::span<const BulletinFormat> stage, const BoardSettings& board) {
  return {board.settings, StageReadsOutputs(stage) ? board.outputs : OutputSettingsRecord::None()};
}

}  // namespace heraldn
