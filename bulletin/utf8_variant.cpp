/*
 * Translates the bytes in one pass, each by itself, while a small state machine tracks whether the
 * pass stands in text or in an escape sequence. The state starts at text on each call, so a
 * sequence split over two calls is not seen as one.
 */
#include "bulletin/utf8_variant.h"

#include "bulletin/ansi_colour.h"
#include "support/report/code_page.h"

namespace heraldn {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";

// A control sequence ends at its final byte, 64 to 126; an escape sequence other
// than ESC "[" ends with the byte after ESC.
bool EndsControlSequence(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void AppendUtf8Variant(Text& out, std::string_view bytes, bool pictures) {
  enum class State { kText, kEscapeStart, kControlSequence } state = State::kText;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    // Leaves before the state switch, so a high byte inside a control sequence does not end it.
    if (byte >= 128) {
      out += Cp437ToUtf8(byte);
      continue;
    }
    std::string_view picture = pictures && state == State::kText ? Cp437PictureToUtf8(byte) : "";
    if (picture.empty()) {
      out += static_cast<char>(byte);
    } else {
      out += picture;
    }
    switch (state) {
      case State::kText:
        if (byte == static_cast<unsigned char>(kEscape)) state = State::kEscapeStart;
        break;
      case State::kEscapeStart: state = byte == '[' ? State::kControlSequence : State::kText; break;
      case State::kControlSequence:
        if (!EndsControlSequence(byte)) break;
        state = State::kText;
        // With the final byte at index 13, the compare covers 14 - 4 = 10 to 13. The size test
        // keeps that unsigned subtraction from wrapping.
        if (at + 1 >= kClearScreen.size() &&
            bytes.substr(at + 1 - kClearScreen.size(), kClearScreen.size()) == kClearScreen) {
          out += kCursorHome;
        }
        break;
    }
  }
}

Text Utf8Variant(std::string_view bytes, bool pictures) {
  Text out;
  out.reserve(bytes.size() + bytes.size() / 2);
  AppendUtf8Variant(out, bytes, pictures);
  return out;
}

}  // namespace heraldn
