// The UTF-8 variant as a run writes it: PATHTOFILE + "." + UTF8EXT, the row after the
// ANSI bulletin's, each item made from the ANSI writer's own bytes.
#pragma once

#include <string_view>

#include "config/settings_record.h"
#include "support/text/text.h"

namespace heraldn {

// The variant of one item's ANSI bytes appended to out. With pictures (UTF8GLYPHS)
// the control pictures are drawn in the header box and the body, never in the
// background line or the pause line, whose pause code the BBS acts on.
void AppendUtf8Item(Text& out, std::string_view ansiItem, const SettingsRecord& settings,
                    bool pictures);

}  // namespace heraldn
