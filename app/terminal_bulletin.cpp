/*
 * Filters a bulletin for a terminal, dropping screen clearings and translating high bytes for
 * UTF-8. Add scans its piece byte by byte and keeps a tail that may begin a sequence in waiting_,
 * which goes in front of the next piece. Finish comes last and shows a tail that was never
 * completed.
 */
#include "app/terminal_bulletin.h"

#include "support/report/code_page.h"

namespace heraldn {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";

// Whether rest, shorter than sequence, is its start: the bytes after it decide.
bool MayBecome(std::string_view rest, std::string_view sequence) {
  return rest.size() < sequence.size() && sequence.substr(0, rest.size()) == rest;
}

}  // namespace

void TerminalBulletin::Show(char byte, std::string& shown) const {
  auto code = static_cast<unsigned char>(byte);
  if (utf8_ && code >= 128) {
    shown += Cp437ToUtf8(code);
  } else {
    shown += byte;
  }
}

void TerminalBulletin::Add(std::string_view bytes, std::string& shown) {
  std::string joined;
  if (!waiting_.empty()) {
    joined = waiting_ + std::string(bytes);
    waiting_.clear();
    bytes = joined;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string_view rest = bytes.substr(at);
    // The cursor's return home right after a clearing goes with it.
    if (afterClear_) {
      // A piece ending in ESC [ could still become a cursor return or another clearing, so
      // afterClear_ stays set until more bytes decide.
      if (MayBecome(rest, kCursorHome)) {
        waiting_ = rest;
        return;
      }
      afterClear_ = false;
      if (rest.substr(0, kCursorHome.size()) == kCursorHome) {
        at += kCursorHome.size() - 1;
        continue;
      }
    }
    if (rest.substr(0, kClearScreen.size()) == kClearScreen) {
      // One less than the length, because the loop's own step passes the last byte.
      at += kClearScreen.size() - 1;
      afterClear_ = true;
      continue;
    }
    if (MayBecome(rest, kClearScreen)) {
      waiting_ = rest;
      return;
    }
    Show(bytes[at], shown);
  }
}

void TerminalBulletin::Finish(std::string& shown) {
  for (char byte : waiting_) Show(byte, shown);
  waiting_.clear();
  afterClear_ = false;
}

}  // namespace heraldn
