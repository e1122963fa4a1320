#include "bulletin/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

const std::string kEsc = "\x1b";
const std::string kMain = kEsc + "[0;37m";      // the main text colour of these tests
const std::string kLightRed = kEsc + "[1;31m";  // {12}
const std::string kNoColour = kEsc + "[0;0m";   // a pair that names no colour
constexpr std::int16_t kMainCode = 37;

struct Case {
  std::string line;
  std::string ansi;
  std::string plain;
};

const Case kCases[] = {
    {"Hello {12}world{**}!", "Hello " + kLightRed + "world" + kMain + "!", "Hello world!"},
    {"{{12}", "{" + kLightRed, "{"},
    {"{1}", "{1}", "{1}"},
    {"{}", "{}", "{}"},
    {"{12", "{12", "{12"},
    {"a{", "a{", "a{"},
    {"end{12}", "end" + kLightRed, "end"},
    {"{07}{ 7}{ab}{  }", kNoColour + kNoColour + kNoColour + kNoColour, ""},
    {"{10}{11}{13}{14}{15}",
     kEsc + "[1;32m" + kEsc + "[1;36m" + kEsc + "[1;35m" + kEsc + "[1;33m" + kEsc + "[1;37m", ""},
    // The inner pair may itself be braces; markups never nest or overlap.
    {"{{}}}", kNoColour + "}", "}"},
    {"}{**}}", "}" + kMain + "}", "}}"},
    {"", "", ""},
    // Escapes, NULs and other control bytes pass through untouched.
    {kEsc + "[5m" + std::string(1, '\0') + "\t", kEsc + "[5m" + std::string(1, '\0') + "\t",
     kEsc + "[5m" + std::string(1, '\0') + "\t"},
};

TEST(ColourMarkupTest, AnsiScanTurnsEachMarkupIntoItsColour) {
  for (const Case& c : kCases) EXPECT_EQ(c.ansi, ConvertColourMarkup(c.line, kMainCode)) << c.line;
}

TEST(ColourMarkupTest, PlainScanRemovesEveryMarkup) {
  for (const Case& c : kCases) EXPECT_EQ(c.plain, RemoveColourMarkup(c.line)) << c.line;
}

// The check finds the first markup that the conversion turns into a reset, and finds
// it as well in a body slot as stored, its trailing blanks untrimmed.
TEST(ColourMarkupTest, TheFirstMarkupNamingNoColourIsTheFirstTheConversionResets) {
  const struct {
    std::string line;
    std::string first;
  } kFirsts[] = {
      {"Hello {12}world{**}!", ""},
      {"{10}{11}{12}{13}{14}{15}", ""},
      {"{07}{ 7}", "{07}"},
      {"{{}}}", "{{}}"},
      {"x{16}{ab}", "{16}"},
      {"{12}{1 }", "{1 }"},
      {"{*}", ""},
      {"end{ab", ""},
      {"end{1", ""},
      {"{09}", "{09}"},
  };
  for (const auto& c : kFirsts) {
    Text converted;
    const bool allNamed = AppendConvertedMarkup(converted, c.line, kMainCode);
    EXPECT_EQ(c.first.empty(), allNamed) << c.line;
    EXPECT_EQ(c.first, FirstMarkupNamingNoColour(c.line)) << c.line;
    EXPECT_EQ(c.first, FirstMarkupNamingNoColour(c.line + std::string(12, ' '))) << c.line;
  }
}

TEST(ColourMarkupTest, DoubleStarFollowsTheMainTextColour) {
  EXPECT_EQ("x" + kEsc + "[1;34m", ConvertColourMarkup("x{**}", 134));
  EXPECT_EQ(kNoColour, ConvertColourMarkup("{**}", 0));
}

}  // namespace
}  // namespace heraldn
