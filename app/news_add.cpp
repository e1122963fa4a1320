#include "app/news_add.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/item_check.h"
#include "app/news_session.h"
#include "config/board_files.h"
#include "maintenance/date_values.h"
#include "maintenance/expiry.h"
#include "maintenance/expiry_input.h"
#include "news/new_item.h"
#include "news/news_index.h"
#include "support/files/whole_file.h"
#include "support/os/fd.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/text/cp437_text.h"

namespace heraldn {

namespace {

// Where the body comes from, as diagnostics name a file: standard input as the
// compilers name it.
std::string BodySource(const std::string& name) { return name.empty() ? "<stdin>" : name; }

// The whole of a file, or of standard input for an empty name; nothing when it
// cannot be read, with the reason on standard error.
std::optional<std::string> ReadBody(const std::string& name) {
  Fd owned;
  int fd = STDIN_FILENO;
  if (name.empty() && isatty(fd) == 1) {
    Complain("--add: type the body lines, then Ctrl-D on a line of its own");
  }
  if (!name.empty()) {
    owned = Fd(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned) {
      Complain(BodySource(name) + ": " + std::strerror(errno));
      return std::nullopt;
    }
    fd = owned.get();
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Complain(BodySource(name) + ": " + std::strerror(errno));
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The lines of a text ended by LF or CR LF; a last line without its end counts too.
std::vector<Text> LinesOf(std::string_view text) {
  std::vector<Text> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The sysop's text in the board's code page: converted from UTF-8 where the locale
// uses it, else taken as it is. False when a character has no code page 437 form.
// where: the place that diagnostics name ("--add: the headline", "FILE:LINE: body line").
bool ToBoardText(const std::string& where, Text& text, bool utf8) {
  if (!utf8) return true;
  Cp437Conversion conversion = Utf8TextToCp437(text);
  if (!conversion.refused.empty()) {
    Complain(where + " holds " + conversion.refused + ", which code page 437 has no character for");
    return false;
  }
  text = conversion.bytes;
  return true;
}

}  // namespace

int AddNewsItem(const NewItemOptions& options, int waitSeconds) {
  std::optional<std::string> body = ReadBody(options.bodyFile);
  if (!body) return 1;
  const bool utf8 = LocaleUsesUtf8();
  NewsItemLines item{options.dateLine, "", options.headline, LinesOf(*body)};
  bool converted = ToBoardText("--add: the date line", item.dateLine, utf8) &&
                   ToBoardText("--add: the headline", item.headline, utf8);
  for (std::size_t line = 0; converted && line < item.body.size(); ++line) {
    const std::string number = std::to_string(line + 1);
    std::string where = BodySource(options.bodyFile);
    where.append(":").append(number).append(": body line ").append(number);
    converted = ToBoardText(where, item.body[line], utf8);
  }
  if (!converted) return 1;
  const LocalToday today = ReadLocalToday();
  ExpiryInput expiry = ReadExpiryInput(options.expires, today, CurrentCountrySettings());
  if (!expiry.problem.empty()) {
    Complain("--add: " + expiry.problem);
    return 1;
  }
  item.expiryLine = expiry.text;
  // Judged as written: the header lines trimmed, the body lines trimmed at their ends.
  item = WrittenLines(item);

  return RunNewsCommand(waitSeconds, true, [&](const NewsBoard& board) {
    NewsIndex index = IndexNewsItems(kNewsSource, board.separator);
    if (index.stop) {
      Complain("--add: " + FindingText(ErrorFinding(*index.stop)) +
               "; a new item would be read into that one, so fix news.txt first");
      return 1;
    }
    const int number = options.first ? 1 : static_cast<int>(index.items.size()) + 1;
    ItemVerdict verdict = JudgeItem(item, number, board.separator);
    for (const std::vector<std::string>* findings : {&verdict.errors, &verdict.warnings}) {
      for (const std::string& finding : *findings) Complain("--add: " + finding);
    }
    if (!verdict.errors.empty() || !verdict.warnings.empty()) return 1;

    const Text itemText = ItemText(item, board.separator);
    Text news = FileExists(kNewsSource) ? ReadFileBytes(kNewsSource, 1) : Text();
    ReplaceNewsSource(WithItemInserted(news, itemText, options.first));
    std::string said = "Item " + std::to_string(number) + " " + QuotedForSysop(item.headline) +
                       " added to news.txt; it expires " + item.expiryLine + ": " +
                       DayDescription(*expiry.dayNumber);
    if (HasExpired(today.dayNumber, *expiry.dayNumber)) said += ", a day already past";
    Say(said + ".\n" + TonightLine());
    return 0;
  });
}

}  // namespace heraldn
