// Texts between code page 437 and UTF-8: every byte comes back whole, and a
// character the code page lacks is refused by name.
#include "support/text/cp437_text.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

TEST(Cp437TextTest, EveryByteComesBackFromItsUtf8Form) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string utf8 = Cp437TextToUtf8(all);
  EXPECT_EQ(all.substr(0, 128), utf8.substr(0, 128));
  Cp437Conversion back = Utf8TextToCp437(utf8);
  EXPECT_EQ("", back.refused);
  EXPECT_EQ(all, back.bytes);
}

TEST(Cp437TextTest, ConvertsLettersAndRefusesWhatTheCodePageLacks) {
  struct Case {
    const char* utf8;
    const char* bytes;  // as far as it converts
    const char* refused;
    std::size_t at;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\x82", "", 0},                         // é
      {"\xe2\x95\x94\xe2\x95\x90", "\xc9\xcd", "", 0},           // ╔═
      {"5 \xe2\x82\xac", "5 ", "\"\xe2\x82\xac\" (U+20AC)", 2},  // €
      {"a\xf0\x9f\x98\x80", "a", "\"\xf0\x9f\x98\x80\" (U+1F600)", 1},
      // Bytes that begin no character, an overlong form among them, stay as they are.
      {"\x82x\xc0\xa9\xff", "\x82x\xc0\xa9\xff", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Cp437Conversion conversion = Utf8TextToCp437(c.utf8);
    EXPECT_EQ(c.bytes, conversion.bytes);
    EXPECT_EQ(c.refused, conversion.refused);
    if (*c.refused != '\0') {
      EXPECT_EQ(c.at, conversion.at);
    }
  }
}

}  // namespace
}  // namespace heraldn
