#include "bulletin/bulletin_formats.h"

namespace heraldn {

Text NameFromExtension(const SettingsRecord& settings, const BulletinFormat& row) {
  Text extension = Trim((settings.*row.extension).GetText());
  if (extension.empty() && !row.writtenWithEmptyExtension) return "";
  return Trim(settings.outputPath.GetText()) + "." + extension;
}

}  // namespace heraldn
