#include "bulletin/utf8_bulletin.h"

#include <vector>

#include "bulletin/bulletin_formats.h"
#include "bulletin/item_format.h"
#include "bulletin/utf8_variant.h"

namespace heraldn {

namespace {

// The most bytes one byte becomes: a character of code page 437 or a picture takes
// at most three in UTF-8, and a clear screen's four bytes take seven.
constexpr std::size_t kMostUtf8Bytes = 3;

// The background line: the first line end of the item is its end.
std::size_t OpeningBytes(std::string_view ansiItem) {
  std::size_t end = ansiItem.find('\n');
  return end == std::string_view::npos ? 0 : end + 1;
}

class Utf8Format final : public ItemFormat {
 public:
  Utf8Format(const SettingsRecord& settings, bool pictures)
      : settings_(settings), ansi_(AnsiItemFormat(settings)), pictures_(pictures) {}

  std::size_t MaxItemBytes(int bodyLines) const override {
    return kMostUtf8Bytes * ansi_->MaxItemBytes(bodyLines);
  }

  char* Put(char* at, const NewsItemRecord& item,
            std::vector<int>& /*unnamedSlots*/) const override {
    // Each helper thread its own; the ANSI bulletin has warned of the markup already.
    thread_local Text ansi;
    thread_local Text variant;
    thread_local std::vector<int> unnamed;
    ansi.resize(ansi_->MaxItemBytes(item.StoredLineCount()));
    char* end = ansi_->Put(ansi.data(), item, unnamed);
    unnamed.clear();
    if (end == nullptr) return nullptr;
    variant.clear();
    AppendUtf8Item(variant,
                   std::string_view(ansi.data(), static_cast<std::size_t>(end - ansi.data())),
                   settings_, pictures_);
    return PutBytes(at, variant);
  }

 private:
  SettingsRecord settings_;
  std::unique_ptr<ItemFormat> ansi_;
  bool pictures_;
};

}  // namespace

void AppendUtf8Item(Text& out, std::string_view ansiItem, const SettingsRecord& settings,
                    bool pictures) {
  const std::size_t closing = AnsiItemClosing(settings, true).size();
  const std::size_t opening = OpeningBytes(ansiItem);
  if (opening + closing > ansiItem.size()) {
    AppendUtf8Variant(out, ansiItem, false);
    return;
  }
  const std::size_t text = ansiItem.size() - opening - closing;
  AppendUtf8Variant(out, ansiItem.substr(0, opening), false);
  AppendUtf8Variant(out, ansiItem.substr(opening, text), pictures);
  AppendUtf8Variant(out, ansiItem.substr(opening + text), false);
}

std::unique_ptr<ItemFormat> Utf8RowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& outputs) {
  return std::make_unique<Utf8Format>(settings, outputs.utf8Glyphs.IsSet());
}

Text Utf8RowName(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                 const BulletinFormat& /*row*/) {
  Text extension = Utf8Extension(outputs);
  if (extension.empty()) return "";
  return Trim(settings.outputPath.View()) + "." + extension;
}

}  // namespace heraldn
