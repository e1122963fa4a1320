// The bytes of one item in one bulletin, made from its record of news.dat. A format
// touches nothing but memory, so that helper threads may make a bulletin's items.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "config/settings_record.h"
#include "news/news_item_record.h"

namespace heraldn {

class ItemFormat {
 public:
  virtual ~ItemFormat() = default;

  // The most bytes an item of that many body lines can take.
  virtual std::size_t MaxItemBytes(int bodyLines) const = 0;
  // Puts the item from at on, a buffer of at least MaxItemBytes of its body lines,
  // and gives the position after it; nullptr, having put nothing, when its header is
  // too wide for its box. Adds to unnamedSlots each body slot whose markup names no
  // colour, for the writing thread to warn of in the items' order.
  virtual char* Put(char* at, const NewsItemRecord& item, std::vector<int>& unnamedSlots) const = 0;

  // The bulletin's bytes before its first item and after its last.
  virtual std::string_view Prologue() const { return {}; }
  virtual std::string_view Epilogue() const { return {}; }
};

// An item of the bulletins that follow is a header box, its body lines and a pause
// line, every line they end themselves ending in blank CR LF. The ANSI bulletin's
// items: the settings' colours, each markup turned into the colour sequence it names.
std::unique_ptr<ItemFormat> AnsiItemFormat(const SettingsRecord& settings);
// The plain bulletins' items: the same without colour, every markup dropped.
std::unique_ptr<ItemFormat> PlainItemFormat(const SettingsRecord& settings);

// The two lines that close every ANSI item, the empty line and the pause line;
// without the pause code, as a caller's screen shows them, when asked.
Text AnsiItemClosing(const SettingsRecord& settings, bool withPauseCode);

// The text of an item's header box: the headline and the date line, trimmed, four
// blanks between them, put together in buffer.
inline constexpr std::size_t kHeaderTextCapacity =
    FixedField<80>::kWidth + 4 + FixedField<20>::kWidth;
using HeaderTextBuffer = std::array<char, kHeaderTextCapacity>;
std::string_view ComposeHeaderText(const NewsItemRecord& item, HeaderTextBuffer& buffer);

// A body slot without its trailing blanks; its leading blanks stay.
std::string_view SlotText(const NewsItemRecord& item, int slot);

}  // namespace heraldn
