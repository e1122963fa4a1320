// heraldn --edit: news.txt in the sysop's editor, as UTF-8 with LF line ends, and
// back in code page 437 with CR LF, saved only when the run's own check of it finds
// nothing that would stop tonight's run. The board is not locked while the editor
// runs; news.txt changed meanwhile (by a run) is never overwritten.
#pragma once

#include <string>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// news.txt's bytes as the editor gets them: code page 437 as UTF-8, CR LF as LF.
std::string NewsForEditor(std::string_view news);
// The editor's text back as news.txt's bytes: each LF as CR LF, UTF-8 as code page
// 437, so that an unchanged text gives news.txt's bytes again (a CR before a line
// end and a byte that begins no UTF-8 character stay as they are). An editor that
// saved CR LF line ends where the given text had none has its CR LF taken as LF.
// refused names the first character code page 437 lacks, and line the line it
// stands in.
struct EditedNews {
  Text bytes;
  std::string refused;
  int line = 0;
};
EditedNews NewsFromEditor(std::string_view text, std::string_view given);

// Gives 0 when news.txt was saved or left unchanged, 1 when the edit was not saved,
// 75 when another run held the board.
int EditNews(int waitSeconds);

}  // namespace heraldn
