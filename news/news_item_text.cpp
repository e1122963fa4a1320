/*
 * Runs an item held as plain texts through WriteItemText, with GivenItem as its source and TextOut
 * as its output. Both borrow what they are given, so they live only as long as the AppendItemText
 * call.
 */
#include "news/news_item_text.h"

namespace heraldn {

namespace {

// An item given as its texts: nothing of it stands in the written form already.
class GivenItem {
 public:
  GivenItem(const ItemHeaderTexts& header, std::span<const std::string_view> bodyLines,
            const Text& separator)
      : header_(header), bodyLines_(bodyLines), separator_(separator) {}

  ItemHeaderTexts Header() const { return header_; }
  // Empty views here make WriteItemText go line by line instead of taking ready bytes whole.
  static std::string_view HeaderInWrittenForm() { return {}; }
  static std::string_view BodyLinesInWrittenForm() { return {}; }
  bool NextBodyLine(std::string_view& line) {
    if (next_ == bodyLines_.size()) {
      // WriteItemText passes line on once more after the body has ended, so it must hold the
      // separator by then.
      line = separator_;
      return false;
    }
    line = bodyLines_[next_++];
    return true;
  }

 private:
  ItemHeaderTexts header_;
  std::span<const std::string_view> bodyLines_;
  const Text& separator_;
  std::size_t next_ = 0;
};

class TextOut {
 public:
  explicit TextOut(Text& text) : text_(text) {}

  void Write(std::string_view written) {
    text_ += written;
    text_ += ItemLineEnd(written);
  }
  // The given form is ignored: no line stands in a file to be copied from, so each is written
  // anew.
  void Line(std::string_view /*given*/, std::string_view written) { Write(written); }
  void Written(std::string_view bytes) { text_ += bytes; }

 private:
  Text& text_;
};

}  // namespace

void AppendItemText(Text& text, const ItemHeaderTexts& header,
                    std::span<const std::string_view> bodyLines, const Text& separator) {
  GivenItem item(header, bodyLines, separator);
  TextOut out(text);
  WriteItemText(item, separator, out);
}

}  // namespace heraldn
