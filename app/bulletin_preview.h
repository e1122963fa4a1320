// heraldn --preview: the ANSI bulletin of the board as a run would write it, built by
// the writer's own code from heraldn.cfg and news.txt without writing any file. On a
// terminal it is shown as an 80-column ANSI caller sees it, through the pager;
// redirected, it is the bulletin's bytes exactly. --preview=utf8 does the same with
// the UTF-8 variant; --preview=html prints the web page, with the pause lines a
// caller's screen shows.
#pragma once

#include "app/options.h"

namespace heraldn {

// Gives 0, 1 when an error that would stop a run stopped the preview (its line on
// standard error), or 75 when another run held the board for waitSeconds.
int PreviewBulletin(int waitSeconds, PreviewForm form = PreviewForm::kAnsi);

}  // namespace heraldn
