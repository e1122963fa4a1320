/*
 * Feeds bulletin bytes through a BbsTerminal into a WebPage and checks the HTML that comes out.
 * Page runs that whole path and Body cuts out the part holding the screens, so the cases on runs
 * and escapes need not repeat the head of the page. The other tests search the full page for its
 * colour rules, title, font and attribution, and check the warning given when no font file can be
 * read.
 */
#include "bulletin/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/page_font.h"
#include "support/report/diagnostics.h"

namespace heraldn {
namespace {

const std::string kEsc = "\x1b";

// The terminal is finished before the page, so that whatever it still holds reaches the page
// before the HTML is closed.
std::string Page(const std::string& bytes, const std::string& title = "Board",
                 const std::optional<Text>& font = std::nullopt) {
  WebPage page(title, font);
  BbsTerminal terminal(page);
  terminal.Feed(bytes);
  terminal.Finish();
  return page.Finish();
}

// The text between <body> and </body>.
std::string Body(const std::string& page) {
  // The 7 is the length of the opening tag with its line feed; the page must contain both tags for
  // the cut to make sense.
  std::size_t from = page.find("<body>\n") + 7;
  return page.substr(from, page.find("</body>") - from);
}

std::string Blanks(int count, const std::string& run = "f7 b0") {
  return "<span class=\"" + run + "\">" + std::string(static_cast<std::size_t>(count), ' ') +
         "</span>";
}

TEST(WebPageTest, RunsOfColoursScreensAndEscapes) {
  // Rows are filled to 80 columns, so abc is followed by 77 blanks. In the second case 33 is ANSI
  // colour 3, which is VGA colour 6, and bright adds 8, giving f14; 34 is VGA colour 1. The 77
  // cells never written keep f7 b0.
  const struct {
    const char* name;
    std::string bytes;
    std::string body;
  } cases[] = {
      {"one run", "abc",
       "<pre><span class=\"f7 b0\">abc" + std::string(77, ' ') + "</span>\n</pre>\n"},
      {"a run each change of colour, bright as colours 8 to 15",
       kEsc + "[1;33mab" + kEsc + "[0;34;47mc",
       "<pre><span class=\"f14 b0\">ab</span><span class=\"f1 b7\">c</span>" + Blanks(77) +
           "\n</pre>\n"},
      {"blink", kEsc + "[5mx", "<pre><span class=\"f7 b0 k\">x</span>" + Blanks(79) + "\n</pre>\n"},
      {"&, < and > escaped; code page 437 and the pictures as UTF-8", "<a&b>\xC4\x03",
       "<pre><span class=\"f7 b0\">&lt;a&amp;b&gt;─♥" + std::string(73, ' ') + "</span>\n</pre>\n"},
      {"a <pre> a screen", "a" + kEsc + "[2Jb",
       "<pre><span class=\"f7 b0\">a" + std::string(79, ' ') +
           "</span>\n</pre>\n<pre><span class=\"f7 b0\">b" + std::string(79, ' ') + "</span>\n" +
           [] {
             // The cleared screen has all 25 rows, the one with b and these 24 blank ones, while
             // the screen before it ends at its only used row.
             std::string rows;
             for (int i = 1; i < 25; ++i) rows += Blanks(80) + "\n";
             return rows;
           }() +
           "</pre>\n"},
      {"no news, no screen", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.body, Body(Page(c.bytes)));
  }
}

TEST(WebPageTest, TheVgaColoursExactly) {
  const std::vector<std::string> vga = {
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
  };
  std::string page = Page("");
  // Text can have all 16 colours but a background only the first 8, so the rules for b stop at 7.
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(vga[colour], VgaColour(colour));
    std::string rule = ".f" + std::to_string(colour) + "{color:" + vga[colour] + "}";
    EXPECT_NE(std::string::npos, page.find(rule)) << rule;
    if (colour < 8) {
      rule = ".b" + std::to_string(colour) + "{background:" + vga[colour] + "}";
      EXPECT_NE(std::string::npos, page.find(rule)) << rule;
    }
  }
  EXPECT_EQ(std::string::npos, page.find("bold"));
  // Blink steps, and stands still for a reader who asks for less motion.
  EXPECT_NE(std::string::npos,
            page.find("@media (prefers-reduced-motion:reduce){.k{animation:none}}"));
}

TEST(WebPageTest, TitleFontAndAttribution) {
  std::string page = Page("", "Caf\x82 <BBS>");
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n"));
  EXPECT_NE(std::string::npos, page.find("<meta charset=\"utf-8\">"));
  EXPECT_NE(std::string::npos, page.find("<title>Café &lt;BBS&gt;</title>"));
  EXPECT_EQ(std::string::npos, page.find("@font-face"));
  EXPECT_EQ(std::string::npos, page.find("CC BY-SA"));

  // Three, two and one bytes cover base64 with no, one and two padding signs. The last case has
  // bytes above 127 and a zero byte, so its length is given explicitly; a plain literal would end
  // at the zero.
  for (const auto& [font, base64] : std::vector<std::pair<std::string, std::string>>{
           {"Man", "TWFu"},
           {"Ma", "TWE="},
           {"M", "TQ=="},
           {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="}}) {
    page = Page("", "b", font);
    EXPECT_NE(std::string::npos,
              page.find("@font-face{font-family:\"Px IBM VGA8\";src:url(data:font/ttf;base64," +
                        base64 + ") format(\"truetype\")}"))
        << base64;
    EXPECT_NE(std::string::npos, page.find("<footer><p>" + std::string(kPageFontAttribution)));
  }
}

TEST(WebPageTest, AMissingFontIsAWarning) {
  std::string lines;
  // The sink holds a reference to lines, so it is taken away again before lines goes out of scope,
  // and only after WriteWarnings has written into it. Neither path can be read as a font, the
  // second being a directory, and the warning names the first.
  SendDiagnosticsForTest([&lines](std::string_view text) { lines += text; });
  const std::string_view missing[] = {"/nonexistent/Px_IBM_VGA8.ttf", "/"};
  EXPECT_FALSE(ReadPageFont(missing).has_value());
  WriteWarnings();
  SendDiagnosticsForTest({});
  EXPECT_EQ(
      "heraldn: /nonexistent/Px_IBM_VGA8.ttf: warning: the font Px IBM VGA8 is not there "
      "(Debian's package fonts-pc), so the web page shows the reader's own monospace font, in "
      "which the boxes may not join\n",
      lines);
}

}  // namespace
}  // namespace heraldn
