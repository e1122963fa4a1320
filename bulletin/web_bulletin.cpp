#include "bulletin/web_bulletin.h"

#include <algorithm>
#include <vector>

#include "bulletin/bulletin_formats.h"
#include "bulletin/item_format.h"
#include "bulletin/page_font.h"
#include "bulletin/web_page.h"

namespace heraldn {

namespace {

// The page is written out in pieces of about this size.
constexpr std::size_t kPageWriteBytes = 128 * 1024;

// The ANSI items without their empty line and pause line.
class PageFormat final : public ItemFormat {
 public:
  explicit PageFormat(const SettingsRecord& settings)
      : ansi_(AnsiItemFormat(settings)), closing_(AnsiItemClosing(settings, true).size()) {}

  std::size_t MaxItemBytes(int bodyLines) const override { return ansi_->MaxItemBytes(bodyLines); }

  char* Put(char* at, const NewsItemRecord& item,
            std::vector<int>& /*unnamedSlots*/) const override {
    // The ANSI bulletin has warned of the markup already.
    thread_local std::vector<int> unnamed;
    char* end = ansi_->Put(at, item, unnamed);
    unnamed.clear();
    return end == nullptr ? nullptr : end - closing_;
  }

 private:
  std::unique_ptr<ItemFormat> ansi_;
  std::size_t closing_;
};

// The items' bytes through the terminal into the page, on the writing thread.
class PageBytes final : public BulletinBytes {
 public:
  PageBytes(const SettingsRecord& settings, ReplacementFile& file)
      : page_(Trim(settings.bbsName.View()), ReadPageFont()), terminal_(page_), file_(file) {}

  void Write(std::span<const std::string_view> pieces) override {
    for (std::string_view piece : pieces) terminal_.Feed(piece);
    if (page_.WrittenBytes() >= kPageWriteBytes) file_.Write(page_.TakeWritten());
  }
  void Finish() override {
    terminal_.Finish();
    file_.Write(page_.Finish());
  }

 private:
  WebPage page_;
  BbsTerminal terminal_;
  ReplacementFile& file_;
};

}  // namespace

void FeedPageItem(BbsTerminal& terminal, std::string_view ansiItem, const SettingsRecord& settings,
                  bool withPauseLine) {
  const std::size_t closing = AnsiItemClosing(settings, true).size();
  terminal.Feed(ansiItem.substr(0, ansiItem.size() - std::min(closing, ansiItem.size())));
  if (withPauseLine) terminal.Feed(AnsiItemClosing(settings, false));
}

std::unique_ptr<ItemFormat> PageRowFormat(const SettingsRecord& settings,
                                          const OutputSettingsRecord& /*outputs*/) {
  return std::make_unique<PageFormat>(settings);
}

Text PageRowName(const SettingsRecord& /*settings*/, const OutputSettingsRecord& outputs,
                 const BulletinFormat& /*row*/) {
  return HtmlFileName(outputs);
}

// A missing font is warned of as the run would.
void CheckPageRow() { ReadPageFont(); }

std::unique_ptr<BulletinBytes> PageRowBytes(const SettingsRecord& settings, ReplacementFile& file) {
  return std::make_unique<PageBytes>(settings, file);
}

}  // namespace heraldn
