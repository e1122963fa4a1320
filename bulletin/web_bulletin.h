// The web page as a run writes it: HTMLFILE, a path on this system (relative to the
// board directory, or absolute), the row after the UTF-8 variant's. Its items are the
// ANSI writer's own bytes, which the writing thread puts through the BBS terminal
// model, so that the page cannot drift from the bulletin.
#pragma once

#include <string_view>

#include "bulletin/bbs_terminal.h"
#include "config/settings_record.h"

namespace heraldn {

// One item's ANSI bytes fed to the terminal of the page. The page leaves out the
// empty line and the pause line; withPauseLine keeps them, but not the pause code,
// which no caller sees, so that the rows match a caller's screen.
void FeedPageItem(BbsTerminal& terminal, std::string_view ansiItem, const SettingsRecord& settings,
                  bool withPauseLine);

}  // namespace heraldn
