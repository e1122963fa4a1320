/*
 * Produces a repeatable board for measurements: a fixed configuration and a news file of random
 * items. WriteBoard makes one Random from the seed and passes it by reference through the Append
 * functions, which add their text to the end of a shared string. The order of the draws is
 * therefore part of the result: a draw added, removed or moved changes what follows it, even with
 * the same seed. Files go through OutputFile, which turns a failed open, write or close into an
 * exception.
 */
#include "bench/board_generator.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace heraldn::bench {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// A small generator of our own, so that a seed gives the same board with any
// standard library.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(0x9e3779b97f4a7c15ull ^ seed) {}

  // One SplitMix64 step: the state advances by a fixed odd constant and the mixing works on a
  // copy. The unsigned arithmetic wraps on overflow, so the result is the same on each platform.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A whole number from low to high, both included.
  int Between(int low, int high) {
    // Needs low <= high, since the remainder is taken by their distance plus one. Between(1, 28)
    // takes a remainder of 0 to 27 and adds 1.
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool Chance(double probability) {
    // The top 53 bits fill a double's precision exactly and are scaled to 0 up to but not
    // including 1, so probability 0 never succeeds and 1 always does.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53 < probability;
  }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& choices) {
    return choices[Next() % N];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::array<std::string_view, 24> kHeadlineWords = {
    "New",   "Door",    "Games",  "File",    "Areas",   "Message", "Bases",  "Update",
    "Sysop", "Meeting", "Upload", "Contest", "Network", "Mail",    "Winter", "Hours",
    "Modem", "Upgrade", "Echo",   "Nodes",   "Ratios",  "Board",   "Party",  "Notice"};

constexpr std::array<std::string_view, 64> kBodyWords = {
    "the",     "board",      "will",     "be",       "down",    "for",    "a",       "few",
    "hours",   "on",         "Sunday",   "while",    "new",     "disk",   "is",      "fitted",
    "callers", "may",        "upload",   "files",    "to",      "area",   "and",     "message",
    "bases",   "are",        "back",     "from",     "archive", "please", "read",    "rules",
    "before",  "posting",    "in",       "echomail", "arrives", "twice",  "night",   "our",
    "sysop",   "thanks",     "everyone", "who",      "joined",  "last",   "meeting", "door",
    "games",   "tournament", "starts",   "next",     "Monday",  "top",    "three",   "players",
    "win",     "extra",      "download", "time",     "modem",   "speeds", "of",      "14400"};

// Markup the sysop writes: a colour number of two digits, or {**} for the main colour.
constexpr std::array<std::string_view, 7> kMarkups = {"{10}", "{11}", "{12}", "{13}",
                                                      "{14}", "{15}", "{09}"};

void AppendDate(Random& random, int year, std::string& out) {
  // Stopping at 28 keeps the day valid in every month, February included.
  out += std::to_string(random.Between(1, 28));
  out += ' ';
  out += random.Pick(kMonths);
  out += ' ';
  out += std::to_string(year);
}

// A headline short enough that it fits the header box with the "Posted" line.
void AppendHeadline(Random& random, std::string& out) {
  std::size_t start = out.size();
  int words = random.Between(2, 4);
  for (int i = 0; i < words; ++i) {
    std::string_view word = random.Pick(kHeadlineWords);
    // The 1 counts the space before the word. After "Message Meeting Upgrade", 23 characters,
    // "Contest" would make 31, so the headline ends there with three words.
    if (out.size() - start + word.size() + 1 > 30) break;
    if (i > 0) out += ' ';
    out += word;
  }
}

// A body line of about 40 to 78 characters; about a third carry colour markup.
void AppendBodyLine(Random& random, std::string& out) {
  if (random.Chance(0.06)) return;  // an empty line inside the item
  std::size_t start = out.size();
  std::size_t length = static_cast<std::size_t>(random.Between(40, 78));
  bool coloured = random.Chance(0.35);
  bool first = true;
  // The length is tested before a word is added, so the last word may carry the line past it.
  // Markup counts towards the length although it is not visible text.
  while (out.size() - start < length) {
    // A plain line stops at the first operand and draws no number for markup; a coloured one draws
    // once for each word.
    bool markup = coloured && random.Chance(0.15);
    if (!first) out += ' ';
    first = false;
    if (markup) out += random.Pick(kMarkups);
    out += random.Pick(kBodyWords);
    if (markup) out += "{**}";
  }
}

// Writes the lines in a fixed order: posting date, expiry date, headline, body, separator. No body
// line can be mistaken for the separator, because the words hold no asterisk and the markup at
// most two together.
void AppendItem(Random& random, bool expired, std::string& out) {
  out += "Posted ";
  AppendDate(random, 2026, out);
  out += kCrLf;
  out += expired ? kExpiredDate : kKeptDate;
  out += kCrLf;
  AppendHeadline(random, out);
  out += kCrLf;
  int lines = random.Between(6, 25);
  for (int i = 0; i < lines; ++i) {
    AppendBodyLine(random, out);
    out += kCrLf;
  }
  out += kSeparator;
  out += kCrLf;
}

class OutputFile {
 public:
  // Binary mode keeps the CR LF pairs as given, and an existing file is emptied. If the open fails
  // the constructor throws, so an OutputFile that exists began with an open file.
  explicit OutputFile(const std::string& path)
      : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) Fail();
  }
  ~OutputFile() {
    // Closes the file only when an exception kept Close from being called; a failure here goes
    // unreported, as a destructor should not throw.
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
  }
  void Close() {
    std::FILE* file = file_;
    // Cleared before fclose, so that the destructor does not close the file a second time when
    // Fail throws.
    file_ = nullptr;
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(file) != 0) Fail();
  }

 private:
  [[noreturn]] void Fail() const {
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  }
  std::string path_;
  std::FILE* file_;
};

}  // namespace

std::string BoardConfiguration(bool midnightMaintenance) {
  std::string text;
  // The SEPARATOR value must stay equal to kSeparator, which AppendItem writes after each item;
  // the two are separate literals.
  for (std::string_view line : {
           std::string_view("; Board written by the heraldn benchmark"),
           std::string_view("SYSOP=Bench Mark"),
           std::string_view("BBSNAME=The Load Test BBS"),
           std::string_view("PATHTOFILE=BULLETIN"),
           std::string_view("ANSEXT=ANS"),
           std::string_view("ASCIIEXT=ASC"),
           std::string_view("TEXTEXT=TXT"),
           std::string_view("USECLEAR=YES"),
           std::string_view("PAUSECODE=|PA"),
           std::string_view("BGROUND=0"),
           std::string_view("BOXTYPE=4"),
           std::string_view("BOXCOLOR=9"),
           std::string_view("HEADERCOLOR=14"),
           std::string_view("MAINTEXTCOLOR=7"),
           std::string_view(midnightMaintenance ? "RUNATMIDNIGHT=YES" : "RUNATMIDNIGHT=NO"),
           std::string_view("SEPARATOR=***"),
       }) {
    text += line;
    text += kCrLf;
  }
  return text;
}

BoardSummary WriteBoard(const std::string& directory, const BoardShape& shape) {
  OutputFile configuration(directory + "/heraldn.cfg");
  configuration.Write(BoardConfiguration(shape.midnightMaintenance));
  configuration.Close();

  BoardSummary summary;
  Random random(shape.seed);
  OutputFile news(directory + "/news.txt");
  std::string item;
  for (int i = 0; i < shape.items; ++i) {
    bool expired = random.Chance(shape.expiredShare);
    // Emptied and reused, so memory holds one item at a time however large the board is.
    item.clear();
    AppendItem(random, expired, item);
    news.Write(item);
    // Counts the bytes as written, with line ends and separator, so the total equals the size of
    // news.txt.
    summary.newsBytes += static_cast<long long>(item.size());
    ++summary.items;
    if (expired) ++summary.expiredItems;
  }
  // Closed explicitly, so that a late write failure reaches the caller instead of a summary.
  news.Close();
  return summary;
}

}  // namespace heraldn::bench
