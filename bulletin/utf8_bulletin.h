// The UTF-8 variant as a run writes it: PATHTOFILE + "." + UTF8EXT, beside the ANSI
// bulletin and in its stage, made item by item from the ANSI writer's own bytes.
#pragma once

#include <string_view>

#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/text.h"

namespace heraldn {

inline constexpr const char* kUtf8ExtensionKey = "UTF8EXT";

// The variant's name; "" when UTF8EXT is not set.
Text Utf8BulletinName(const SettingsRecord& settings, const OutputSettingsRecord& outputs);

// The variant of one item's ANSI bytes appended to out. With pictures (UTF8GLYPHS)
// the control pictures are drawn in the header box and the body, never in the
// background line or the pause line, whose pause code the BBS acts on.
void AppendUtf8Item(Text& out, std::string_view ansiItem, const SettingsRecord& settings,
                    bool pictures);

// Writes the variant when UTF8EXT is set, as the ANSI bulletin is written.
void WriteUtf8Bulletin(const SettingsRecord& settings, const OutputSettingsRecord& outputs);

}  // namespace heraldn
