#include "bulletin/utf8_variant.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

const std::string kEsc = "\x1b";

struct Case {
  std::string ansi;
  std::string plain;     // the variant without pictures
  std::string pictures;  // the variant with them
};

TEST(Utf8VariantTest, EachHighByteAloneAndPicturesOnlyOutsideSequences) {
  const Case cases[] = {
      {"\xC4", "\xE2\x94\x80", "\xE2\x94\x80"},
      {"\xFF", "\xC2\xA0", "\xC2\xA0"},
      {"\xDA\xC4\xBF", "┌─┐", "┌─┐"},
      // Never read as UTF-8 first: two bytes that would make one letter are two.
      {"\xDB\xB2", "█▓", "█▓"},
      {"Caf\xC3\xA9", "Caf├⌐", "Caf├⌐"},
      {"I \x03 BBS", "I \x03 BBS", "I ♥ BBS"},
      {"\x01\x02\x04\x05\x06\x0E\x0F", "\x01\x02\x04\x05\x06\x0E\x0F", "☺☻♦♣♠♫☼"},
      {"\x10\x13\x14\x15\x19\x1C\x1F\x7F", "\x10\x13\x14\x15\x19\x1C\x1F\x7F", "►‼¶§↓∟▼⌂"},
      // The controls a terminal acts on stay controls.
      {std::string("\0\a\b\t\n\v\f\r\x1a", 9), std::string("\0\a\b\t\n\v\f\r\x1a", 9),
       std::string("\0\a\b\t\n\v\f\r\x1a", 9)},
      // A clear screen homes the cursor, wherever it stands.
      {kEsc + "[40m" + kEsc + "[2J \r\n", kEsc + "[40m" + kEsc + "[2J" + kEsc + "[H \r\n",
       kEsc + "[40m" + kEsc + "[2J" + kEsc + "[H \r\n"},
      {"a" + kEsc + "[2Jb", "a" + kEsc + "[2J" + kEsc + "[Hb", "a" + kEsc + "[2J" + kEsc + "[Hb"},
      {kEsc + "[12J" + kEsc + "[0;2J" + kEsc + "[J", kEsc + "[12J" + kEsc + "[0;2J" + kEsc + "[J",
       kEsc + "[12J" + kEsc + "[0;2J" + kEsc + "[J"},
      // Escape sequences, the writer's and the sysop's own, pass as they are.
      {kEsc + "[5mblink" + kEsc + "[1;31m\x03", kEsc + "[5mblink" + kEsc + "[1;31m\x03",
       kEsc + "[5mblink" + kEsc + "[1;31m♥"},
      {kEsc + "[\x01m\x01", kEsc + "[\x01m\x01", kEsc + "[\x01m☺"},
      {kEsc + "\x01\x01", kEsc + "\x01\x01", kEsc + "\x01☺"},
      // BBS codes in body lines: heart codes and Ctrl-A codes.
      {"\x03"
       "1Red \x01"
       "cCyan",
       "\x03"
       "1Red \x01"
       "cCyan",
       "♥1Red ☺cCyan"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.plain, Utf8Variant(c.ansi, false)) << ::testing::PrintToString(c.ansi);
    EXPECT_EQ(c.pictures, Utf8Variant(c.ansi, true)) << ::testing::PrintToString(c.ansi);
  }
}

TEST(Utf8VariantTest, EveryHighByteBecomesOneCharacter) {
  std::string all;
  for (int byte = 128; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string variant = Utf8Variant(all, false);
  // Each of the 128 comes out as one well-formed character: a lead byte, then
  // continuation bytes only.
  int characters = 0;
  for (unsigned char byte : variant) {
    ASSERT_GE(byte, 0x80);
    if ((byte & 0xC0) != 0x80) ++characters;
  }
  EXPECT_EQ(128, characters);
}

}  // namespace
}  // namespace heraldn
