// Arbitrary bytes as bulletin bytes, the sysop's own escape sequences among them,
// for the UTF-8 variant and the terminal model behind the web page. The variant is
// well-formed UTF-8, and without pictures its bytes below 128 are the input's in
// their order, with a cursor home after a clear screen and nothing else. The model
// reads any bytes, and the page it gives is well-formed UTF-8 with a </pre> for
// every <pre>.
//
// Input: a first byte whose lowest bit asks for the pictures, then the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bulletin/bbs_terminal.h"
#include "bulletin/utf8_variant.h"
#include "bulletin/web_page.h"

namespace {

// The length of the UTF-8 character at at, or 0 when none is there.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void CheckUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = CharacterLength(text, at);
    if (length == 0) __builtin_trap();
    at += length;
  }
}

std::string BelowAscii128(std::string_view text) {
  std::string low;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) low += c;
  }
  return low;
}

// Every cursor home that directly follows a clear screen dropped, however many.
std::string WithoutHomesAfterClears(std::string text) {
  const std::string clearAndHome = "\x1b[2J\x1b[H";
  for (std::size_t at = text.find(clearAndHome); at != std::string::npos;
       at = text.find(clearAndHome, at)) {
    text.erase(at + 4, 3);
  }
  return text;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool pictures = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string variant = heraldn::Utf8Variant(bytes, pictures);
  CheckUtf8(variant);
  if (!pictures && WithoutHomesAfterClears(BelowAscii128(variant)) !=
                       WithoutHomesAfterClears(BelowAscii128(bytes))) {
    __builtin_trap();
  }

  heraldn::WebPage page("fuzz", std::nullopt);
  heraldn::BbsTerminal terminal(page);
  terminal.Feed(bytes);
  terminal.Finish();
  const std::string html = page.Finish();
  CheckUtf8(html);
  if (Count(html, "<pre>") != Count(html, "</pre>")) __builtin_trap();
  return 0;
}
