// The web page of the news: a self-contained HTML5 page of what the BBS terminal
// model shows, one <pre> a screen and one element a run of colours, in the 16 VGA
// colours, with the text as real text in UTF-8.
#pragma once

#include <optional>
#include <string_view>

#include "bulletin/bbs_terminal.h"
#include "support/text/text.h"

namespace heraldn {

// The VGA's colour of a PC colour number 0 to 15, as "#rrggbb".
std::string_view VgaColour(int pcColour);

class WebPage : public TerminalSink {
 public:
  // The title in code page 437, as the board's name is stored; the font's bytes, if
  // found, go into the page with its attribution.
  WebPage(std::string_view title, const std::optional<Text>& font);

  void Row(const TerminalRow& row) override;
  void EndScreen() override;
  // The page's bytes made so far, handed over and forgotten here, and their count.
  Text TakeWritten();
  std::size_t WrittenBytes() const { return html_.size(); }
  // The rest of the page, closed. Nothing more may be added after.
  Text Finish();

 private:
  Text html_;
  bool inScreen_ = false;
  bool attribution_ = false;
};

}  // namespace heraldn
