#include "bulletin/utf8_bulletin.h"

#include "bulletin/bulletin_writer.h"
#include "bulletin/utf8_variant.h"

namespace heraldn {

namespace {

// The background line: the first line end of the item is its end.
std::size_t OpeningBytes(std::string_view ansiItem) {
  std::size_t end = ansiItem.find('\n');
  return end == std::string_view::npos ? 0 : end + 1;
}

// Items are gathered to about this many bytes before they go to the file.
constexpr std::size_t kGatheredBytes = 128 * 1024;

}  // namespace

Text Utf8BulletinName(const SettingsRecord& settings, const OutputSettingsRecord& outputs) {
  Text extension = Utf8Extension(outputs);
  if (extension.empty()) return "";
  return Trim(settings.outputPath.View()) + "." + extension;
}

void AppendUtf8Item(Text& out, std::string_view ansiItem, const SettingsRecord& settings,
                    bool pictures) {
  const std::size_t closing = ItemClosing(settings, true, true).size();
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

void WriteUtf8Bulletin(const SettingsRecord& settings, const OutputSettingsRecord& outputs) {
  const Text name = Utf8BulletinName(settings, outputs);
  if (name.empty()) return;
  const bool pictures = outputs.utf8Glyphs.IsSet();
  WriteBulletinFile(settings, kUtf8ExtensionKey, name,
                    [&](ItemRecordReader& items, ReplacementFile& file) {
                      Text ansi;
                      Text bytes;
                      while (const NewsItemRecord* item = items.Next()) {
                        ansi.clear();
                        AppendAnsiItemQuietly(ansi, settings, *item);
                        AppendUtf8Item(bytes, ansi, settings, pictures);
                        if (bytes.size() >= kGatheredBytes) {
                          file.Write(bytes);
                          bytes.clear();
                        }
                      }
                      file.Write(bytes);
                    });
}

}  // namespace heraldn
