// The UTF-8 variant and the web page in real clients: a terminal emulator (libvterm)
// fed the variant shows, cell for cell, what a code page 437 BBS terminal (the
// terminal model) shows of the ANSI bulletin, and a browser (headless Chromium)
// draws the page's 8x16 cells in the model's colours. Each test says it skipped
// when its client is missing.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/bbs_terminal.h"
#include "support/report/code_page.h"
#include "tests/board_fixture.h"

#ifdef HERALDN_HAVE_VTERM
#include <vterm.h>
#endif
#ifdef HERALDN_HAVE_PNG
#include <png.h>
#endif

namespace heraldn {
namespace {

using testing::BoardFixture;

using Screen = std::vector<TerminalRow>;

class Screens final : public TerminalSink {
 public:
  void Row(const TerminalRow& row) override { current_.push_back(row); }
  void EndScreen() override {
    all.push_back(current_);
    current_.clear();
  }
  std::vector<Screen> all;

 private:
  Screen current_;
};

// What the code page 437 terminal shows of the bulletin, screen by screen.
std::vector<Screen> ModelScreens(const std::string& bulletin) {
  Screens screens;
  BbsTerminal terminal(screens);
  terminal.Feed(bulletin);
  terminal.Finish();
  return screens.all;
}

// The character a cell of the model shows, as a code point.
char32_t CodePoint(unsigned char byte) {
  std::string_view utf8 = byte >= 128 ? Cp437ToUtf8(byte) : Cp437PictureToUtf8(byte);
  if (utf8.empty()) return byte;
  auto lead = static_cast<unsigned char>(utf8[0]);
  char32_t point = utf8.size() == 2 ? lead & 0x1F : lead & 0x0F;
  for (std::size_t i = 1; i < utf8.size(); ++i) {
    point = point << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  return point;
}

bool ShowsNothing(unsigned char byte) { return byte == ' ' || byte == 0xFF || byte == 0; }

class RealClientsTest : public BoardFixture {
 protected:
  // The example board with the keys of the variant and the page, and the changes.
  void LayExample(const std::vector<std::pair<std::string, std::string>>& changes,
                  const std::string& moreNews = "") {
    std::string configuration = ReadSource("heraldn.cfg");
    for (const auto& [from, to] : changes) {
      std::size_t at = configuration.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      configuration.replace(at, from.size(), to);
    }
    WriteFile("heraldn.cfg", configuration + "UTF8EXT=UTF8ANS\r\nHTMLFILE=news.html\r\n");
    WriteFile("news.txt", ReadSource("news.txt") + moreNews);
    RunResult run = RunHeraldn();
    ASSERT_EQ(0, run.exitStatus) << run.output << run.errors;
  }

  static std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(HERALDN_SOURCE_DIR) + "/examples/board/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// The boards: the example, and one that clears the screen for every item on a red
// background, with a blinking line and a heart code, which the variant draws with
// UTF8GLYPHS as the BBS terminal does.
const std::vector<std::pair<std::string, std::string>> kClearing = {
    {"USECLEAR=NO", "USECLEAR=YES"},
    {"BGROUND=0", "BGROUND=1"},
    {"SEPARATOR", "UTF8GLYPHS=YES\r\nSEPARATOR"}};
const std::string kBlinkingItem =
    "Posted 24 Dec 2026\r\n31 Dec 2078\r\nLights\r\n\x1b[5mBlinking\x1b[0;37m lights "
    "\x03\r\n***\r\n";

#ifdef HERALDN_HAVE_VTERM
// The PC colour of a libvterm cell colour.
int PcColour(const VTermColor& colour, int otherwise) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return otherwise;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  int index = colour.indexed.idx;
  return PcColourOfSgr(index & 7) + (index >= 8 ? 8 : 0);
}

// Feeds the variant to libvterm one screen at a time and holds each against the
// model's screen of the ANSI bulletin.
void CompareInVterm(const std::string& ansi, const std::string& variant) {
  const std::vector<Screen> screens = ModelScreens(ansi);
  std::size_t rows = kTerminalRows;
  for (const Screen& screen : screens) rows = std::max(rows, screen.size() + 1);
  VTerm* vt = vterm_new(static_cast<int>(rows), kTerminalColumns);
  vterm_set_utf8(vt, 1);
  VTermState* state = vterm_obtain_state(vt);
  // A BBS terminal shows bold as the bright colours.
  vterm_state_set_bold_highbright(state, 1);
  VTermScreen* vscreen = vterm_obtain_screen(vt);
  vterm_screen_reset(vscreen, 1);

  // A screen starts at each clear screen but a first one before anything is drawn.
  const std::string clear = "\x1b[2J";
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = variant.find(clear); at != std::string::npos;
       at = variant.find(clear, at + 1)) {
    starts.push_back(at);
  }
  if (starts.size() > screens.size()) starts.erase(starts.begin() + 1);
  starts.push_back(variant.size());
  ASSERT_EQ(screens.size() + 1, starts.size());
  for (std::size_t s = 0; s < screens.size(); ++s) {
    vterm_input_write(vt, variant.data() + starts[s], starts[s + 1] - starts[s]);
    for (std::size_t r = 0; r < screens[s].size(); ++r) {
      for (int c = 0; c < kTerminalColumns; ++c) {
        const TerminalCell& expected = screens[s][r][static_cast<std::size_t>(c)];
        VTermScreenCell cell;
        vterm_screen_get_cell(vscreen, VTermPos{static_cast<int>(r), c}, &cell);
        SCOPED_TRACE(::testing::Message()
                     << "screen " << s << " row " << r + 1 << " column " << c + 1);
        char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
        EXPECT_EQ(static_cast<std::uint32_t>(
                      ShowsNothing(expected.byte) ? U' ' : CodePoint(expected.byte)),
                  static_cast<std::uint32_t>(shown == U'\u00A0' ? U' ' : shown));
        EXPECT_EQ(expected.background, PcColour(cell.bg, 0));
        if (!ShowsNothing(expected.byte)) {
          EXPECT_EQ(expected.foreground, PcColour(cell.fg, 7));
          EXPECT_EQ(expected.blink, cell.attrs.blink != 0);
        }
        if (::testing::Test::HasFailure()) {
          vterm_free(vt);
          return;
        }
      }
    }
  }
  vterm_free(vt);
}
#endif

TEST_F(RealClientsTest, ATerminalEmulatorShowsTheVariantAsABbsTerminalShowsTheBulletin) {
#ifndef HERALDN_HAVE_VTERM
  GTEST_SKIP() << "skipped: libvterm is missing (Debian's libvterm-dev)";
#else
  for (bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "USECLEAR=YES" : "the example board");
    TearDown();
    SetUp();
    if (clearing) {
      LayExample(kClearing, kBlinkingItem);
    } else {
      LayExample({});
    }
    CompareInVterm(ReadFile("BULLETIN.ANS"), ReadFile("BULLETIN.UTF8ANS"));
  }
#endif
}

#ifdef HERALDN_HAVE_PNG
// The VGA's sixteen colours, as a screenshot gives them.
const char* const kVga[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The screenshot's pixels as RGB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  std::string ColourAt(int x, int y) const {
    const unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", pixel[0], pixel[1], pixel[2]);
    return text;
  }
};

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

std::string FindChromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// Headless Chromium's screenshot of the page, width by height pixels.
bool Screenshot(const std::string& chromium, const std::string& page, const std::string& png,
                const std::string& profile, int width, int height) {
  std::vector<std::string> arguments = {
      chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
      "--hide-scrollbars", "--force-device-scale-factor=1",
      // Blink stands still, its text shown.
      "--force-prefers-reduced-motion", "--screenshot=" + png,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  // The sandbox refuses to start as root.
  if (geteuid() == 0) arguments.emplace_back("--no-sandbox");
  arguments.push_back("file://" + page);
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && access(png.c_str(), R_OK) == 0;
}

// Every 8x16 cell of every screen: its pixels in the model's background and, where
// its character draws anything, its foreground; nothing else.
void CompareInChromium(const std::string& board, const std::string& chromium,
                       const std::vector<Screen>& screens) {
  constexpr int kMargin = 16, kCellWidth = 8, kCellHeight = 16;
  int height = kMargin;
  for (const Screen& screen : screens) height += static_cast<int>(screen.size()) * kCellHeight + 16;
  const std::string png = board + "/page.png";
  ASSERT_TRUE(Screenshot(chromium, board + "/news.html", png, board + "/profile",
                         2 * kMargin + kTerminalColumns * kCellWidth, height + 64));
  Picture picture;
  ASSERT_TRUE(ReadPng(png, picture));
  int top = kMargin;
  for (std::size_t s = 0; s < screens.size(); ++s) {
    for (std::size_t r = 0; r < screens[s].size(); ++r) {
      for (int c = 0; c < kTerminalColumns; ++c) {
        const TerminalCell& cell = screens[s][r][static_cast<std::size_t>(c)];
        const std::string background = kVga[cell.background];
        const std::string foreground = kVga[cell.foreground];
        bool inked = false;
        bool other = false;
        std::string stray;
        const int x0 = kMargin + c * kCellWidth;
        const int y0 = top + static_cast<int>(r) * kCellHeight;
        for (int y = y0; y < y0 + kCellHeight; ++y) {
          for (int x = x0; x < x0 + kCellWidth; ++x) {
            std::string colour = picture.ColourAt(x, y);
            if (colour == foreground && colour != background) inked = true;
            if (colour != foreground && colour != background) {
              other = true;
              stray = colour;
            }
          }
        }
        SCOPED_TRACE(::testing::Message() << "screen " << s << " row " << r + 1 << " column "
                                          << c + 1 << " byte " << int(cell.byte));
        EXPECT_FALSE(other) << "a pixel of " << stray << " in a cell of " << foreground << " on "
                            << background;
        if (cell.foreground != cell.background) {
          EXPECT_EQ(!ShowsNothing(cell.byte), inked);
        }
        if (::testing::Test::HasFailure()) return;
      }
    }
    top += static_cast<int>(screens[s].size()) * kCellHeight + 16;
  }
}
#endif

TEST_F(RealClientsTest, ABrowserDrawsThePageInTheModelsColoursCellForCell) {
#ifndef HERALDN_HAVE_PNG
  GTEST_SKIP() << "skipped: libpng is missing (Debian's libpng-dev) to read the screenshot";
#else
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "skipped: Chromium is missing (Debian's chromium)";
  for (bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "USECLEAR=YES" : "the example board");
    TearDown();
    SetUp();
    if (clearing) {
      LayExample(kClearing, kBlinkingItem);
    } else {
      LayExample({});
    }
    if (ReadFile("news.html").find("@font-face") == std::string::npos) {
      GTEST_SKIP() << "skipped: the font Px IBM VGA8 is missing (Debian's fonts-pc)";
    }
    // The page leaves out the pause lines: the model is fed the bulletin without them.
    std::string ansi = ReadFile("BULLETIN.ANS");
    const std::string pause =
        "\x1b[1;37m" + std::string(21, ' ') + "Press <ENTER> to continue |PA \r\n";
    for (std::size_t at = ansi.find(pause); at != std::string::npos; at = ansi.find(pause, at)) {
      ansi.erase(at - 3, pause.size() + 3);  // and the empty line before it
    }
    CompareInChromium(board_, chromium, ModelScreens(ansi));
  }
#endif
}

}  // namespace
}  // namespace heraldn
