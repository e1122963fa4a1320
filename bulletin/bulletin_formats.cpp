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

}  // namespace heraldn
