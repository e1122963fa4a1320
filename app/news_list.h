// heraldn --list: the items of news.txt, each with what tonight's run does with it
// by the maintenance's own verdicts, and what would cut or stop it; as text or JSON.
#pragma once

namespace heraldn {

// Changes nothing. Gives 1 when something would stop tonight's run, else 0; 75
// when another run held the board.
int ListNews(bool json, int waitSeconds);

}  // namespace heraldn
