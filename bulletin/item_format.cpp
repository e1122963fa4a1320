#include "bulletin/item_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "bulletin/ansi_colour.h"
#include "bulletin/header_box.h"
#include "bulletin/markup.h"
#include "support/text/padded_field.h"
#include "support/text/text.h"

namespace heraldn {

namespace {

constexpr std::string_view kLineEnd = " \r\n";
constexpr std::string_view kPausePrompt = "                     Press <ENTER> to continue ";
constexpr std::int16_t kPauseColour = 137;
constexpr std::size_t kSlotWidth = FixedField<90>::kWidth;
constexpr int kBackgroundBase = 40;

// The empty line and the pause line that close every item.
Text ItemClosing(const SettingsRecord& settings, std::string_view pauseColour, bool withPauseCode) {
  Text closing(kLineEnd);
  closing += pauseColour;
  closing += kPausePrompt;
  if (withPauseCode) closing += TrimView(settings.pauseCode.View());
  closing += kLineEnd;
  return closing;
}

// A body slot's text (SlotText's) and whether it may hold markup.
PaddedFieldScan ScanSlot(const char* field) {
  return ScanPaddedField<kSlotWidth>(field, kMarkupStart);
}

// A slot's text without markup: the whole slot is copied, a fixed size the buffer has
// room for, and the position is set after its text.
char* PutSlotText(char* at, const char* field, std::size_t length) {
  std::memcpy(at, field, kSlotWidth);
  return at + length;
}

// The bytes every item of a bulletin shares, made once from the settings: an item is
// then a few copies, its header box and body lines between them. The colours are
// empty in a bulletin without colour.
class ItemFrame {
 public:
  ItemFrame(const SettingsRecord& settings, Text opening, Text boxColour, Text headerColour,
            std::string_view pauseColour)
      : box_(ChooseBoxCharacters(settings.boxType.Get(), settings.customBoxRow1.View(),
                                 settings.customBoxRow2.View(), settings.customBoxRow3.View())),
        opening_(std::move(opening)),
        boxColour_(std::move(boxColour)),
        headerColour_(std::move(headerColour)),
        closing_(ItemClosing(settings, pauseColour, true)) {}

  // The most bytes of an item besides its body lines.
  std::size_t FixedBytes() const {
    return opening_.size() + MaxHeaderBoxBytes(std::max(boxColour_.size(), headerColour_.size())) +
           kLineEnd.size() + closing_.size();
  }

  // The item with each body line put by putLine(at, field, text, slot); nullptr when its
  // header is too wide for the box.
  template <typename PutLine>
  char* Put(char* at, const NewsItemRecord& item, PutLine putLine) const {
    HeaderTextBuffer header;
    std::string_view headerText = ComposeHeaderText(item, header);
    if (!HeaderTextFits(headerText)) return nullptr;
    at = PutBytes(at, opening_);
    at = PutHeaderBox(at, box_, boxColour_, headerColour_, headerText);
    at = PutBytes(at, kLineEnd);
    for (int slot = 0, count = item.StoredLineCount(); slot < count; ++slot) {
      const char* field = item.bodyLines[slot].View().data();
      at = putLine(at, field, ScanSlot(field), slot);
      at = PutBytes(at, kLineEnd);
    }
    return PutBytes(at, closing_);
  }

 private:
  BoxCharacters box_;
  Text opening_;  // the background and the clear screen
  Text boxColour_;
  Text headerColour_;
  Text closing_;  // the empty line and the pause line
};

// The line that opens every ANSI item: the background, then the clear screen if set.
Text AnsiOpening(const SettingsRecord& settings) {
  Text opening;
  opening += kEscape;
  // The background is written as given, without a range test: 16-bit arithmetic.
  auto background = static_cast<std::int16_t>(settings.background.Get() + kBackgroundBase);
  opening += "[";
  char digits[8];
  opening.append(digits, std::to_chars(digits, digits + sizeof digits, background).ptr);
  opening += "m";
  if (settings.clearScreen.IsSet()) {
    opening += kEscape;
    opening += "[2J ";
  }
  opening += kLineEnd;
  return opening;
}

class AnsiFormat final : public ItemFormat {
 public:
  explicit AnsiFormat(const SettingsRecord& settings)
      : frame_(settings, AnsiOpening(settings), AnsiColorSequence(settings.boxColor.Get()),
               AnsiColorSequence(settings.headerColor.Get()), AnsiColorSequence(kPauseColour)),
        lineStart_(AnsiColorSequence(settings.mainTextColor.Get())),
        markup_(lineStart_) {}

  std::size_t MaxItemBytes(int bodyLines) const override {
    std::size_t lineBytes = lineStart_.size() +
                            MaxConvertedBytes(FixedField<90>::kWidth, lineStart_.size()) +
                            kLineEnd.size() + kSlotMarkupOverrun;
    return frame_.FixedBytes() + static_cast<std::size_t>(bodyLines) * lineBytes;
  }

  char* Put(char* at, const NewsItemRecord& item, std::vector<int>& unnamedSlots) const override {
    return frame_.Put(
        at, item,
        [this, &unnamedSlots](char* to, const char* field, PaddedFieldScan text, int slot) {
          to = markup_.PutMainSequence(to);
          if (!text.holdsWanted) return PutSlotText(to, field, text.length);
          bool allNamed = true;
          to = markup_.PutConverted(to, field, text.length, allNamed);
          if (!allNamed) unnamedSlots.push_back(slot);
          return to;
        });
  }

 private:
  ItemFrame frame_;
  Text lineStart_;  // the main text colour
  SlotMarkup markup_;
};

class PlainFormat final : public ItemFormat {
 public:
  explicit PlainFormat(const SettingsRecord& settings) : frame_(settings, "", "", "", "") {}

  std::size_t MaxItemBytes(int bodyLines) const override {
    return frame_.FixedBytes() +
           static_cast<std::size_t>(bodyLines) *
               (FixedField<90>::kWidth + kLineEnd.size() + kSlotMarkupOverrun);
  }

  char* Put(char* at, const NewsItemRecord& item,
            std::vector<int>& /*unnamedSlots*/) const override {
    return frame_.Put(at, item,
                      [](char* to, const char* field, PaddedFieldScan text, int /*slot*/) {
                        if (!text.holdsWanted) return PutSlotText(to, field, text.length);
                        return SlotMarkup::PutWithout(to, field, text.length);
                      });
  }

 private:
  ItemFrame frame_;
};

}  // namespace

Text AnsiItemClosing(const SettingsRecord& settings, bool withPauseCode) {
  return ItemClosing(settings, AnsiColorSequence(kPauseColour), withPauseCode);
}

std::unique_ptr<ItemFormat> AnsiItemFormat(const SettingsRecord& settings) {
  return std::make_unique<AnsiFormat>(settings);
}

std::unique_ptr<ItemFormat> PlainItemFormat(const SettingsRecord& settings) {
  return std::make_unique<PlainFormat>(settings);
}

std::string_view ComposeHeaderText(const NewsItemRecord& item, HeaderTextBuffer& buffer) {
  std::string_view headline = TrimView(item.headline.View());
  std::string_view dateLine = TrimView(item.dateLine.View());
  char* at = std::copy(headline.begin(), headline.end(), buffer.data());
  at = std::fill_n(at, 4, kBlank);
  at = std::copy(dateLine.begin(), dateLine.end(), at);
  return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}

std::string_view SlotText(const NewsItemRecord& item, int slot) {
  return TrimRightView(item.bodyLines[slot].View());
}

}  // namespace heraldn
