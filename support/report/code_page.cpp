/*
 * Turns single code page 437 bytes into UTF-8 through two constant tables for separate byte
 * ranges. Both functions return views of string literals, which stay valid for the whole run, and
 * an empty view tells the caller that the byte has no form here.
 */
#include "support/report/code_page.h"

namespace heraldn {

std::string_view Cp437ToUtf8(unsigned char byte) {
  static constexpr const char* kHigh[128] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
      "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
      "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
      "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
      "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
      "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
      "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
      "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
  };
  if (byte < 128) return std::string_view();
  // Byte 128 takes entry 0 (Ç) and byte 255 entry 127, the no-break space.
  return kHigh[byte - 128];
}

std::string_view Cp437PictureToUtf8(unsigned char byte) {
  // "" where the byte stays a control: a terminal acts on it or drops it.
  static constexpr const char* kLow[32] = {
      "",  "☺", "☻", "♥", "♦", "♣", "♠", "",  "",  "",  "", "", "",  "",  "♫", "☼",
      "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "", "", "∟", "↔", "▲", "▼",
  };
  // Tested by itself, as 127 lies beyond the 32 entries of kLow.
  if (byte == 127) return "⌂";
  if (byte < 32) return kLow[byte];
  return std::string_view();
}

}  // namespace heraldn
