// The web page as a run writes it: HTMLFILE, a path on this system (relative to the
// board directory, or absolute), made in the ANSI writer's stage from the ANSI
// writer's own bytes through the BBS terminal model, so that it cannot drift from
// the bulletin.
#pragma once

#include <string_view>

#include "bulletin/bbs_terminal.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/text.h"

namespace heraldn {

// One item's ANSI bytes fed to the terminal of the page. The page leaves out the
// empty line and the pause line; withPauseLine keeps them, but not the pause code,
// which no caller sees, so that the rows match a caller's screen.
void FeedPageItem(BbsTerminal& terminal, std::string_view ansiItem, const SettingsRecord& settings,
                  bool withPauseLine);

// Writes the page when HTMLFILE is set, as a bulletin is written; without the font
// (see page_font.h) it is written all the same, after a warning.
void WriteWebPage(const SettingsRecord& settings, const OutputSettingsRecord& outputs);

}  // namespace heraldn
