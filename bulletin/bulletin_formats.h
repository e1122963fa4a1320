// Every bulletin of a run, in the order the run writes them: one row a bulletin, which
// the run, its status screen and the check loop over. A new bulletin is a row here
// and an ItemFormat.
#pragma once

#include <array>
#include <memory>

#include "bulletin/item_format.h"
#include "config/settings_record.h"
#include "support/text.h"

namespace heraldn {

struct BulletinFormat;

// PATHTOFILE "." the row's extension, both trimmed; "" when the extension is empty
// and the row is not written without one.
Text NameFromExtension(const SettingsRecord& settings, const BulletinFormat& row);

struct BulletinFormat {
  // The heraldn.cfg key of the extension, named in messages.
  const char* extensionKey;
  // The extension's field in heraldn.dat, shown on the status screen when set;
  // nullptr for a bulletin that a name function of its own names.
  FixedField<3> SettingsRecord::*extension;
  // Whether an empty extension still writes the bulletin (its name then ends in ".").
  bool writtenWithEmptyExtension;
  // The bytes of its items, made from the settings.
  std::unique_ptr<ItemFormat> (*makeFormat)(const SettingsRecord& settings);
  // Its name as the run builds it, "" when the settings ask for no such bulletin.
  Text (*name)(const SettingsRecord& settings, const BulletinFormat& row) = &NameFromExtension;

  Text NameIn(const SettingsRecord& settings) const { return name(settings, *this); }
};

inline constexpr std::array kBulletinFormats{
    BulletinFormat{"ANSEXT", &SettingsRecord::ansiExtension, true, &AnsiItemFormat},
    BulletinFormat{"ASCIIEXT", &SettingsRecord::asciiExtension, false, &PlainItemFormat},
    BulletinFormat{"TEXTEXT", &SettingsRecord::textExtension, false, &PlainItemFormat},
};

}  // namespace heraldn
