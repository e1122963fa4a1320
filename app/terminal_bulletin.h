// The ANSI bulletin as a caller's screen shows it, for the preview on a terminal:
// no clearing of the screen between the items (nor the cursor's return home right
// after one), so that the pager keeps them all, and
// code page 437 as its own characters where the terminal uses UTF-8. It takes the
// bulletin in pieces cut anywhere, as the items are made.
#pragma once

#include <string>
#include <string_view>

namespace heraldn {

class TerminalBulletin {
 public:
  explicit TerminalBulletin(bool utf8) : utf8_(utf8) {}

  // Appends to shown what the bytes show; the start of a clearing at the end of the
  // bytes waits for the bytes after it.
  void Add(std::string_view bytes, std::string& shown);
  // Appends what was left waiting: the end of the bulletin.
  void Finish(std::string& shown);

 private:
  void Show(char byte, std::string& shown) const;

  bool utf8_;
  std::string waiting_;
  bool afterClear_ = false;  // the bytes after a clearing, the next ones
};

}  // namespace heraldn
