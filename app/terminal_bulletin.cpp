#include "app/terminal_bulletin.h"

#include "support/console.h"

namespace heraldn {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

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
    if (rest.substr(0, kClearScreen.size()) == kClearScreen) {
      at += kClearScreen.size() - 1;
      continue;
    }
    if (rest.size() < kClearScreen.size() && kClearScreen.substr(0, rest.size()) == rest) {
      waiting_ = rest;
      return;
    }
    Show(bytes[at], shown);
  }
}

void TerminalBulletin::Finish(std::string& shown) {
  for (char byte : waiting_) Show(byte, shown);
  waiting_.clear();
}

}  // namespace heraldn
