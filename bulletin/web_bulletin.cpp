#include "bulletin/web_bulletin.h"

#include "bulletin/bulletin_writer.h"
#include "bulletin/page_font.h"
#include "bulletin/web_page.h"

namespace heraldn {

void FeedPageItem(BbsTerminal& terminal, std::string_view ansiItem, const SettingsRecord& settings,
                  bool withPauseLine) {
  const std::size_t closing = ItemClosing(settings, true, true).size();
  terminal.Feed(ansiItem.substr(0, ansiItem.size() - std::min(closing, ansiItem.size())));
  if (withPauseLine) terminal.Feed(ItemClosing(settings, true, false));
}

void WriteWebPage(const SettingsRecord& settings, const OutputSettingsRecord& outputs) {
  const Text name = HtmlFileName(outputs);
  if (name.empty()) return;
  WriteBulletinFile(settings, kWholeNameKey, name,
                    [&](ItemRecordReader& items, ReplacementFile& file) {
                      WebPage page(Trim(settings.bbsName.View()), ReadPageFont());
                      BbsTerminal terminal(page);
                      Text ansi;
                      while (const NewsItemRecord* item = items.Next()) {
                        ansi.clear();
                        AppendAnsiItemQuietly(ansi, settings, *item);
                        FeedPageItem(terminal, ansi, settings, false);
                      }
                      terminal.Finish();
                      file.Write(page.Finish());
                    });
}

}  // namespace heraldn
