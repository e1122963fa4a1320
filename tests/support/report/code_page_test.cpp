/*
 * Checks two lookups from a code page 437 byte to UTF-8 text, one for high bytes and one for the
 * pictures that control codes have on screen. A byte outside a lookup's reach gives an empty
 * string: 0xC4 is "─" in the first but "" in the second, and 0x41 is "" in both.
 */
#include "support/report/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace heraldn {
namespace {

TEST(CodePageTest, HighBytes) {
  const std::pair<unsigned char, std::string> cases[] = {
      {0x80, "Ç"}, {0x9B, "¢"}, {0x9E, "₧"},      {0xA9, "⌐"}, {0xB0, "░"}, {0xB3, "│"},
      {0xC4, "─"}, {0xC6, "╞"}, {0xC7, "╟"},      {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"},
      {0xE1, "ß"}, {0xE6, "µ"}, {0xEE, "ε"},      {0xF9, "∙"}, {0xFA, "·"}, {0xFC, "ⁿ"},
      {0xFD, "²"}, {0xFE, "■"}, {0xFF, "\u00A0"}, {0x41, ""},
  };
  // The cast makes a failure print the byte's number; an unsigned char would be streamed as a
  // character.
  for (const auto& [byte, utf8] : cases) EXPECT_EQ(utf8, Cp437ToUtf8(byte)) << int(byte);
}

TEST(CodePageTest, ControlPicturesOnlyWhereNoControlActs) {
  const std::pair<unsigned char, std::string> cases[] = {
      {0x01, "☺"}, {0x03, "♥"}, {0x06, "♠"}, {0x0E, "♫"}, {0x0F, "☼"}, {0x10, "►"}, {0x13, "‼"},
      {0x14, "¶"}, {0x15, "§"}, {0x19, "↓"}, {0x1C, "∟"}, {0x1D, "↔"}, {0x1F, "▼"}, {0x7F, "⌂"},
      {0x00, ""},  {0x07, ""},  {0x08, ""},  {0x09, ""},  {0x0A, ""},  {0x0B, ""},  {0x0C, ""},
      {0x0D, ""},  {0x1A, ""},  {0x1B, ""},  {0x20, ""},  {0x41, ""},  {0xC4, ""},
  };
  for (const auto& [byte, utf8] : cases) EXPECT_EQ(utf8, Cp437PictureToUtf8(byte)) << int(byte);
}

}  // namespace
}  // namespace heraldn
