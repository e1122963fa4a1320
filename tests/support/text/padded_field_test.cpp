#include "support/text/padded_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/text/text.h"

namespace heraldn {
namespace {

constexpr std::size_t kWidth = 90;

// The plain rule the scan stands in for: TrimRightView, then a search; in steps of
// thirty-two bytes where the processor has them, and of sixteen.
void ExpectSameAsTrimAndFind(const std::string& field) {
  ASSERT_EQ(kWidth, field.size());
  std::string_view trimmed = TrimRightView(field);
  for (bool sixteen : {false, true}) {
    UseSixteenByteStepsForTest(sixteen);
    PaddedFieldScan scan = ScanPaddedField<kWidth>(field.data(), '{');
    UseSixteenByteStepsForTest(false);
    EXPECT_EQ(trimmed.size(), scan.length) << '"' << field << '"' << (sixteen ? ", 16" : "");
    EXPECT_EQ(trimmed.find('{') != std::string_view::npos, scan.holdsWanted)
        << '"' << field << '"' << (sixteen ? ", 16" : "");
  }
}

std::string Padded(std::string text) {
  text.resize(kWidth, ' ');
  return text;
}

TEST(PaddedFieldTest, TextEndingAtEverySixteenBytesEdge) {
  // The field is read sixteen or thirty-two bytes at a time, the last step overlapping:
  // the text ends on each side of every edge, with a "{" there too.
  for (std::size_t end : {0,  1,  15, 16, 17, 31, 32, 33, 47, 48, 49, 57,
                          58, 59, 63, 64, 65, 73, 74, 75, 79, 80, 89, 90}) {
    for (char last : {'x', '{', '\t', '\0', '\xff'}) {
      if (end == 0) {
        ExpectSameAsTrimAndFind(Padded(""));
        continue;
      }
      ExpectSameAsTrimAndFind(Padded(std::string(end - 1, 'a') + last));
      ExpectSameAsTrimAndFind(Padded(std::string(end - 1, ' ') + last));
    }
  }
}

TEST(PaddedFieldTest, BlanksInsideAndBracesAnywhere) {
  const std::string cases[] = {
      Padded("  indented  "),
      Padded("a   b"),
      Padded("{12}world{**}"),
      Padded(std::string(64, ' ') + "{"),
      Padded(std::string(89, ' ') + "{"),
      std::string(kWidth, '{'),
      std::string(kWidth, 'z'),
      Padded(std::string(63, 'q') + " {"),
  };
  for (const std::string& field : cases) ExpectSameAsTrimAndFind(field);
}

TEST(PaddedFieldTest, RandomFieldsAgreeWithTheRule) {
  std::mt19937 random(7);
  const char bytes[] = {' ', ' ', ' ', 'a', '{', '}', '\0', '\xb0'};
  for (int i = 0; i < 5000; ++i) {
    std::string field;
    std::size_t length = random() % (kWidth + 1);
    for (std::size_t at = 0; at < length; ++at) field += bytes[random() % sizeof bytes];
    ExpectSameAsTrimAndFind(Padded(field));
  }
}

}  // namespace
}  // namespace heraldn
