/*
 * Cuts, trims, pads, searches and joins byte strings of limited length. Trimming works on views
 * into the caller's bytes, and the Text versions copy just the view that remains. Counts,
 * positions and codes out of range stop with kIllegalFunctionCall, and functions that build a text
 * of a requested or summed length pass it to CheckTextLength before allocating. The one table, for
 * upper case, is built at compile time and never changes.
 */
#include "support/text/text.h"

#include <array>
#include <bit>
#include <cstring>

#include "support/report/run_error.h"

namespace heraldn {

void CheckTextLength(std::size_t length) {
  // 32767 itself passes; 32768 is the first length that stops.
  if (length > static_cast<std::size_t>(kMaxTextLength)) ErrorStop(kIllegalFunctionCall);
}

std::string_view TrimRightView(std::string_view text) {
  // Fixed fields end in long runs of blanks, passed eight bytes at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
  std::size_t end = text.size();
  // With at least eight bytes left, the read below cannot start before the text.
  while (end >= 8) {
    std::uint64_t word;
    // Copied because the address need not be aligned for a 64-bit read.
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    // A blank byte becomes zero, so the word is zero exactly when the eight bytes are blanks.
    word ^= kEightBlanks;
    if (word != 0) {
      // The last byte of the eight is the word's highest: its zero bytes from the
      // top are the blanks that end the text.
      if constexpr (std::endian::native == std::endian::little) {
        // Example: end is 10 and the last six bytes are blanks after a 'b'. There are 49 leading
        // zero bits, 49 / 8 gives 6, and the view ends at 4.
        return text.substr(0, end - static_cast<std::size_t>(std::countl_zero(word)) / 8);
      }
      // On other byte orders the loop below finds the end inside these eight bytes.
      break;
    }
    end -= 8;
  }
  while (end > 0 && text[end - 1] == kBlank) --end;
  return text.substr(0, end);
}

namespace {

std::string_view TrimLeftView(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == kBlank) ++start;
  // For a text of blanks start equals the size, which substr accepts and answers with an empty
  // view.
  return text.substr(start);
}

}  // namespace

std::string_view TrimView(std::string_view text) { return TrimLeftView(TrimRightView(text)); }

Text TrimRight(std::string_view text) { return Text(TrimRightView(text)); }

Text TrimLeft(std::string_view text) { return Text(TrimLeftView(text)); }

Text Trim(std::string_view text) { return Text(TrimView(text)); }

Text RemoveBlanks(std::string_view text) {
  Text result;
  for (char c : text) {
    if (c != kBlank) result += c;
  }
  return result;
}

namespace {

// The letter-case pairs of code page 850 for bytes 128 and up (0 where a byte stays).
constexpr std::array<unsigned char, 128> MakeUpperTable() {
  std::array<unsigned char, 128> table{};
  constexpr unsigned char kPairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
      {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
      {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
      {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
      {0xE7, 0xE8}, {0xEC, 0xED},
  };
  for (const auto& pair : kPairs) table[pair[0] - 128] = pair[1];
  return table;
}

constexpr std::array<unsigned char, 128> kUpperHigh = MakeUpperTable();

}  // namespace

unsigned char UpperCaseByte(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 32);
  if (byte < 128) return byte;
  unsigned char upper = kUpperHigh[byte - 128];
  return upper != 0 ? upper : byte;
}

Text UpperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) c = static_cast<char>(UpperCaseByte(static_cast<unsigned char>(c)));
  return result;
}

Text LeftPart(std::string_view text, int count) {
  if (count < 0) ErrorStop(kIllegalFunctionCall);
  return Text(text.substr(0, static_cast<std::size_t>(count)));
}

Text MidPart(std::string_view text, int start, int count) {
  if (start < 1 || count < 0) ErrorStop(kIllegalFunctionCall);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // substr throws when its start lies past the end, so such positions give an empty text here. In
  // "abc", start 3 with count 5 gives "c", and start 4 gives nothing.
  if (from >= text.size()) return Text();
  return Text(text.substr(from, static_cast<std::size_t>(count)));
}

int FindText(std::string_view text, std::string_view key) {
  // Without this an empty key would be found at offset 0 of an empty text and give 1.
  if (text.empty()) return 0;
  std::size_t found = text.find(key);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

Text Blanks(int count) {
  if (count < 0) ErrorStop(kIllegalFunctionCall);
  CheckTextLength(static_cast<std::size_t>(count));
  return Text(static_cast<std::size_t>(count), kBlank);
}

Text RepeatChar(int count, std::string_view text) {
  if (count < 0 || text.empty()) ErrorStop(kIllegalFunctionCall);
  CheckTextLength(static_cast<std::size_t>(count));
  return Text(static_cast<std::size_t>(count), text[0]);
}

Text CharText(int code) {
  if (code < 0 || code > 255) ErrorStop(kIllegalFunctionCall);
  return Text(1, static_cast<char>(code));
}

Text NumberText(std::int16_t number) {
  // Widened first so that -32768 can be negated: 32768 does not fit in 16 bits.
  int value = number;
  Text digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits;
}

Text Join(std::string_view first, std::string_view second) {
  CheckTextLength(first.size() + second.size());
  Text result(first);
  result += second;
  return result;
}

}  // namespace heraldn
