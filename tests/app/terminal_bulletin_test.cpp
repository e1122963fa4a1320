#include "app/terminal_bulletin.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

const std::string kClear = "\x1b[2J";
const std::string kHome = "\x1b[H";

std::string Shown(bool utf8, const std::vector<std::string>& pieces) {
  TerminalBulletin bulletin(utf8);
  std::string shown;
  for (const std::string& piece : pieces) bulletin.Add(piece, shown);
  bulletin.Finish(shown);
  return shown;
}

// The clearings go and code page 437 becomes UTF-8, wherever the bulletin is cut
// into pieces: in two at every place, and a byte a piece.
TEST(TerminalBulletinTest, PiecesCutAnywhereShowAsTheWholeBulletin) {
  const struct {
    std::string bulletin;
    bool utf8;
    std::string shown;
  } kCases[] = {
      {kClear + "Caf\x82" + kClear + "\r\n" + kClear, true, "Café\r\n"},
      {kClear + "Caf\x82" + kClear, false, "Caf\x82"},
      {"\x1b[2\x1b[2J\x1b[1;31m", true, "\x1b[2\x1b[1;31m"},
      {"\x1b\x1b[2J[2J", true, "\x1b[2J"},
      {"\xc9\xcd\xbb\x1b[", true, "╔═╗\x1b["},
      {"ends in \x1b[2", true, "ends in \x1b[2"},
      {"", true, ""},
      // The cursor's return home goes with the clearing it follows, and only then.
      {kClear + kHome + "A" + kHome + kClear + "\x1b[" + kClear + kHome, true,
       "A" + kHome + "\x1b["},
      {kClear + "\x1b[1m" + kClear + "\x1b[", true, "\x1b[1m\x1b["},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bulletin);
    EXPECT_EQ(c.shown, Shown(c.utf8, {c.bulletin}));
    for (std::size_t cut = 0; cut <= c.bulletin.size(); ++cut) {
      EXPECT_EQ(c.shown, Shown(c.utf8, {c.bulletin.substr(0, cut), c.bulletin.substr(cut)})) << cut;
    }
    std::vector<std::string> bytes;
    for (char byte : c.bulletin) bytes.emplace_back(1, byte);
    EXPECT_EQ(c.shown, Shown(c.utf8, bytes));
  }
}

}  // namespace
}  // namespace heraldn
