/*
 * Builds the page in one growing string: the constructor writes the head and style sheet, Row adds
 * lines of coloured spans, and Finish closes the body. The first row of a screen opens its pre
 * element, so a screen without rows leaves nothing. TakeWritten may empty the string between rows,
 * because what later calls need to know is held in inScreen_ and attribution_.
 */
#include "bulletin/web_page.h"

#include <string>

#include "bulletin/page_font.h"
#include "support/report/code_page.h"

namespace heraldn {

namespace {

constexpr std::string_view kVgaColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Three bytes make a 24-bit number, cut from the top into four 6-bit digits: "Man" is 77, 97, 110,
// which gives 19, 22, 5, 46, written "TWFu".
void AppendBase64(Text& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    unsigned value = static_cast<unsigned char>(bytes[at]) << 16 |
                     static_cast<unsigned char>(bytes[at + 1]) << 8 |
                     static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(value >> shift) & 63];
  }
  std::size_t left = bytes.size() - at;
  if (left == 0) return;
  // The missing low bytes count as zero and "=" fills the group to four: "M" alone becomes "TQ==".
  unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
  if (left == 2) value |= static_cast<unsigned char>(bytes[at + 1]) << 8;
  out += kDigits[(value >> 18) & 63];
  out += kDigits[(value >> 12) & 63];
  out += left == 2 ? kDigits[(value >> 6) & 63] : '=';
  out += '=';
}

// A code page 437 byte as the page's text: the three that HTML reads escaped.
void AppendCharacter(Text& out, unsigned char byte) {
  // Quotes need no escape, since this text goes into the title and the spans, not into attribute
  // values.
  switch (byte) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
  }
  if (byte >= 128) {
    out += Cp437ToUtf8(byte);
  } else if (!Cp437PictureToUtf8(byte).empty()) {
    out += Cp437PictureToUtf8(byte);
  } else if (byte >= 32) {
    out += static_cast<char>(byte);
  } else {
    out += ' ';  // a control the terminal never draws
  }
}

// Leaves the span open for Row to close. Blinking colour 14 on 1 gets the classes "f14 b1 k",
// which the constructor's style rules define.
void AppendRun(Text& out, const TerminalCell& colours) {
  out += "<span class=\"f";
  out += std::to_string(colours.foreground);
  out += " b";
  out += std::to_string(colours.background);
  if (colours.blink) out += " k";
  out += "\">";
}

bool SameColours(const TerminalCell& a, const TerminalCell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

}  // namespace

// The mask keeps the index inside the table: 17 gives colour 1.
std::string_view VgaColour(int pcColour) { return kVgaColours[pcColour & 15]; }

WebPage::WebPage(std::string_view title, const std::optional<Text>& font) {
  html_ = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  html_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  for (char c : title) AppendCharacter(html_, static_cast<unsigned char>(c));
  html_ += "</title>\n<style>\n";
  // The font's bytes are not kept, so attribution_ tells Finish that the page carries them and
  // owes the credit.
  if (font) {
    html_ += "@font-face{font-family:\"";
    html_ += kPageFontFamily;
    html_ += "\";src:url(data:font/ttf;base64,";
    AppendBase64(html_, *font);
    html_ += ") format(\"truetype\")}\n";
    attribution_ = true;
  }
  // One cell is 8 by 16 pixels, as on the VGA; bright colours are colours, not bold.
  html_ +=
      "html,body{margin:0;background:#000;color:#aaaaaa}\n"
      "body{padding:16px}\n"
      "pre{font:16px/16px \"";
  // Named even when no font was embedded, so a copy installed on the reader's system can still
  // serve before monospace does.
  html_ += kPageFontFamily;
  html_ +=
      "\",monospace;font-weight:normal;margin:0 0 16px;width:80ch;white-space:pre;"
      "overflow:hidden}\n"
      "footer{font:12px sans-serif;color:#aaaaaa}\n"
      "footer a{color:#55ffff}\n";
  for (int colour = 0; colour < 16; ++colour) {
    html_ += ".f" + std::to_string(colour) + "{color:" + std::string(VgaColour(colour)) + "}";
    // Backgrounds have rules for 0 to 7 alone; a class such as b8 would match nothing.
    if (colour < 8) {
      html_ +=
          ".b" + std::to_string(colour) + "{background:" + std::string(VgaColour(colour)) + "}";
    }
    html_ += "\n";
  }
  // Blink in steps, as the VGA does it, and not at all for readers who ask for calm.
  html_ +=
      ".k{animation:k 1.07s step-end infinite}\n"
      "@keyframes k{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n"
      "</style>\n</head>\n<body>\n";
}

void WebPage::Row(const TerminalRow& row) {
  if (!inScreen_) {
    html_ += "<pre>";
    inScreen_ = true;
  }
  for (std::size_t at = 0; at < row.size();) {
    AppendRun(html_, row[at]);
    std::size_t end = at;
    // The first cell matches itself, so end moves on by at least one and the outer loop cannot
    // stall.
    for (; end < row.size() && SameColours(row[at], row[end]); ++end) {
      AppendCharacter(html_, row[end].byte);
    }
    html_ += "</span>";
    at = end;
  }
  html_ += "\n";
}

void WebPage::EndScreen() {
  if (!inScreen_) return;
  html_ += "</pre>\n";
  inScreen_ = false;
}

Text WebPage::TakeWritten() {
  Text written = std::move(html_);
  // A move need not leave the string empty; clearing it makes WrittenBytes count from zero and
  // keeps bytes from going out twice.
  html_.clear();
  return written;
}

Text WebPage::Finish() {
  EndScreen();
  if (attribution_) {
    html_ += "<footer><p>";
    html_ += kPageFontAttribution;
    html_ += "</p></footer>\n";
  }
  html_ += "</body>\n</html>\n";
  // Holds just what was added since the last TakeWritten, so it belongs after the pieces already
  // taken.
  return std::move(html_);
}

}  // namespace heraldn
