/*
 * Checks text and integer fields of fixed width as they lie in a record. Text is cut or filled
 * with blanks and has no terminator; integers take two bytes, low byte first. Store serves as the
 * reference for StoreFromRoom, which must leave the same bytes.
 */
#include "support/text/fixed_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace heraldn {
namespace {

TEST(FixedFieldTest, StoreCutsOrFillsWithBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"ABCDE", "ABC"},
      {"A", "A  "},
      {"", "   "},
      {"AB ", "AB "},
      {std::string("\0\0", 2), std::string("\0\0 ", 3)},
  };
  for (const auto& [text, expected] : cases) {
    FixedField<3> field;
    // Filled with a visible byte first, so that a position Store fails to write shows up as "x".
    std::memset(field.bytes, 'x', sizeof field.bytes);
    field.Store(text);
    EXPECT_EQ(expected, field.GetText()) << '"' << text << '"';
    EXPECT_EQ(expected, std::string(field.bytes, 3));
  }
}

TEST(FixedFieldTest, StoreFieldTouchesOnlyItsWidth) {
  // The field covers positions 2 to 5; the "#" on both sides would reveal a write outside it.
  char record[8];
  std::memset(record, '#', sizeof record);
  StoreField(record + 2, 4, "ab");
  EXPECT_EQ("##ab  ##", std::string(record, 8));
  StoreField(record + 2, 4, "abcdefgh");
  EXPECT_EQ("##abcd##", std::string(record, 8));
  EXPECT_EQ("abcd", FieldText(record + 2, 4));
}

// A text with a field's width of bytes behind its start is stored as Store stores
// it, whatever its length and whatever stands behind it, the fields around untouched.
template <int W>
void ExpectStoreFromRoomLikeStore() {
  // The neighbours are compared along with the field, so a store that runs over either edge is
  // noticed.
  struct Fields {
    FixedField<W> before, field, after;
  };
  // StoreFromRoom needs W readable bytes from the text's start even if the text is shorter. With W
  // + 8 bytes of room and lengths up to W + 4, there are also texts that must be cut: for 16,
  // lengths 0 to 20 in 24 bytes.
  std::string room(W + 8, '\0');
  for (std::size_t length = 0; length <= W + 4; ++length) {
    // What follows the text must not end up in the field; it has to be replaced with blanks.
    for (char behind : {'x', ' ', '\r', '\0'}) {
      for (std::size_t i = 0; i < room.size(); ++i) {
        room[i] = i < length ? static_cast<char>('A' + i % 26) : behind;
      }
      const std::string_view text(room.data(), length);
      Fields plain, fast;
      std::memset(&plain, 'o', sizeof plain);
      std::memset(&fast, 'o', sizeof fast);
      plain.field.Store(text);
      fast.field.StoreFromRoom(text);
      EXPECT_EQ(0, std::memcmp(&plain, &fast, sizeof plain))
          << "width " << W << ", length " << length << ", behind " << int{behind};
    }
  }
}

TEST(FixedFieldTest, StoreFromRoomStoresWhatStoreStores) {
  ExpectStoreFromRoomLikeStore<16>();
  ExpectStoreFromRoomLikeStore<20>();
  ExpectStoreFromRoomLikeStore<80>();
  ExpectStoreFromRoomLikeStore<90>();
}

TEST(FixedFieldTest, NeverStoredFieldOfAZeroedRecordKeepsItsNuls) {
  // The braces zero the bytes, and GetText returns them as they are, neither as blanks nor as an
  // empty text.
  FixedField<5> field{};
  EXPECT_EQ(std::string(5, '\0'), field.GetText());
}

TEST(Int16FieldTest, LittleEndianTwosComplement) {
  const std::pair<std::int16_t, std::string> cases[] = {
      {0, std::string("\x00\x00", 2)},
      {1, std::string("\x01\x00", 2)},
      {-1, "\xFF\xFF"},
      {256, std::string("\x00\x01", 2)},
      {137, std::string("\x89\x00", 2)},
      {32767, "\xFF\x7F"},
      {-32768, std::string("\x00\x80", 2)},
      {-2, "\xFE\xFF"},
  };
  // 137 is 0x89 0x00: its low byte must be read as unsigned, or the sign would spread and give
  // -119. -2 is 0xFFFE, stored as FE FF.
  for (const auto& [value, bytes] : cases) {
    Int16Field field;
    field.Set(value);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(field.bytes), 2)) << value;
    EXPECT_EQ(value, field.Get());
    EXPECT_EQ(value, DecodeInt16(reinterpret_cast<const unsigned char*>(bytes.data())));
  }
}

}  // namespace
}  // namespace heraldn
