// Arbitrary bytes through the conversions between news.txt and the sysop's editor:
// code page 437 to UTF-8 and back gives every byte again; so does the editor's text
// of a news file without a lone LF, given back unchanged; any text an editor saves
// converts without a lone LF left; and a new item goes in with every other byte in
// its place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/news_edit.h"
#include "news/new_item.h"
#include "support/text/cp437_text.h"

namespace {

bool HasLoneLf(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) return true;
  }
  return false;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = heraldn::Cp437TextToUtf8(bytes);
  const heraldn::Cp437Conversion back = heraldn::Utf8TextToCp437(utf8);
  Require(back.refused.empty() && back.bytes == bytes);

  if (!HasLoneLf(bytes)) {
    const std::string given = heraldn::NewsForEditor(bytes);
    const heraldn::EditedNews edited = heraldn::NewsFromEditor(given, given);
    Require(edited.refused.empty() && edited.bytes == bytes);
  }

  const heraldn::EditedNews saved = heraldn::NewsFromEditor(bytes, "");
  Require(!saved.refused.empty() || !HasLoneLf(saved.bytes));

  // The item first, or between the data before the first Ctrl-Z and what follows
  // from there, with at most a line end completed before it.
  const std::string item = "NEW\r\n";
  Require(heraldn::WithItemInserted(bytes, item, true) == item + std::string(bytes));
  const std::string inserted = heraldn::WithItemInserted(bytes, item, false);
  const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
  const std::string after = item + std::string(bytes.substr(end));
  Require(inserted.compare(0, end, bytes, 0, end) == 0);
  Require(inserted.size() >= end + after.size() && inserted.size() <= end + after.size() + 2);
  Require(inserted.compare(inserted.size() - after.size(), after.size(), after) == 0);
  const std::string completed = inserted.substr(end, inserted.size() - end - after.size());
  Require(completed.find_first_not_of("\r\n") == std::string::npos);
  return 0;
}
