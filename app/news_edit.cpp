/*
 * Lets the sysop change news.txt in an editor, in two kinds of session under the board's lock with
 * the editor between them. The first copies the file's bytes, which go as UTF-8 text into a
 * temporary file. After each editor run another session compares news.txt with those bytes, turns
 * the text back, writes it under a second name, judges it there and puts it in place only when
 * nothing in it stops the run. A refused edit can go back to the editor in the same temporary
 * file.
 */
#include "app/news_edit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "app/item_check.h"
#include "app/news_session.h"
#include "config/board_files.h"
#include "maintenance/date_values.h"
#include "maintenance/expiry.h"
#include "news/news_index.h"
#include "support/access/file_names.h"
#include "support/files/replacement_file.h"
#include "support/files/whole_file.h"
#include "support/os/fd.h"
#include "support/report/diagnostics.h"
#include "support/text/cp437_text.h"

namespace heraldn {

namespace {

// The file the sysop edits, outside the board: it outlives a refused edit, so that
// nothing typed is lost.
class EditFile {
 public:
  EditFile() {
    const char* directory = std::getenv("TMPDIR");
    path_ = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
            "/heraldn-news-XXXXXX.txt";
    // mkstemps writes the chosen name over the X's in path_ itself; 4 is the length of the ".txt"
    // that stays after them.
    Fd fd(mkstemps(path_.data(), 4));
    if (!fd) {
      error_ = std::strerror(errno);
      // An empty path marks the failure: the destructor then unlinks nothing, and EditNews tests
      // for it before it writes.
      path_.clear();
    }
  }
  // A copy would unlink the same file as well, perhaps while the other object still needs it.
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;
  ~EditFile() {
    if (!path_.empty() && !keep_) unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  void Keep() { keep_ = true; }

  bool Write(std::string_view text) {
    Fd fd(open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    while (fd && !text.empty()) {
      ssize_t put = write(fd.get(), text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      // One write may take only part of the text, so the rest goes round again.
      text.remove_prefix(static_cast<std::size_t>(put));
    }
    // Text left over means that the loop broke off, so this one test covers the open, the writes
    // and the fsync.
    if (!fd || !text.empty() || fsync(fd.get()) != 0) {
      error_ = std::strerror(errno);
      return false;
    }
    return true;
  }
  std::optional<std::string> Read() {
    // Opened again by name, since many editors save by renaming a new file over the old one.
    Fd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
      error_ = std::strerror(errno);
      return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fd.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error_ = std::strerror(errno);
        return std::nullopt;
      }
      if (got == 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  std::string path_;
  std::string error_;
  bool keep_ = false;
};

// $VISUAL, else $EDITOR, else vi, through the shell as such variables are meant;
// true when it ended well.
bool RunEditor(const std::string& path) {
  const char* editor = std::getenv("VISUAL");
  if (editor == nullptr || *editor == '\0') editor = std::getenv("EDITOR");
  std::string command = editor != nullptr && *editor != '\0' ? editor : "vi";
  // The shell sees the path only as $1, so blanks or quotes in it do no harm, while the variable
  // may carry arguments: "emacs -nw" runs as emacs -nw "$1".
  command += " \"$1\"";
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
    // Reached only when the shell could not be started. _exit leaves the parent's exit handlers
    // and buffered output alone, and 127 reaches the parent as a failed editor.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Everything the run would stop at in the edited news, and what it would cut, as
// findings in the file that was edited.
struct NewsVerdict {
  std::vector<Finding> findings;
  bool stops = false;
  int items = 0;
};

// Reads the news under name but reports it under shownName, the file the sysop has open. The
// conversion neither adds nor drops an LF, so line numbers hold in both.
NewsVerdict JudgeNews(std::string_view name, const std::string& shownName, const NewsBoard& board) {
  NewsVerdict verdict;
  NewsIndex index = IndexNewsItems(name, board.separator);
  const int year = ReadLocalToday().year;
  for (const IndexedItem& item : index.items) {
    const NewsItemLines lines = item.Lines();
    ItemVerdict judged = JudgeItem(lines, item.header.item, board.separator);
    JudgeExpiry(judged, lines, item.header.item, board.maintenance, year);
    for (const std::string& error : judged.errors) {
      verdict.findings.push_back({Severity::kError, shownName, item.header.firstLine, error});
    }
    for (const std::string& warning : judged.warnings) {
      verdict.findings.push_back({Severity::kWarning, shownName, item.header.firstLine, warning});
    }
    verdict.stops = verdict.stops || !judged.errors.empty();
  }
  // The items before the stop are already judged above; the stop adds one more finding, renamed to
  // the edited file.
  if (index.stop) {
    Finding finding = ErrorFinding(*index.stop);
    finding.file = shownName;
    verdict.findings.push_back(finding);
    verdict.stops = true;
  }
  verdict.items = static_cast<int>(index.items.size());
  return verdict;
}

// Asks whether to edit again; only a terminal can answer, and anything but yes
// keeps the old file.
bool EditAgain() {
  if (isatty(STDIN_FILENO) != 1) return false;
  Say("Edit again (y), or keep the old news.txt (n)? ");
  char answer = 0;
  ssize_t got = read(STDIN_FILENO, &answer, 1);
  // The rest of the line is swallowed, so that the "es" of "yes" does not answer the next
  // question. Starting from answer ends the loop at once on an empty line.
  char rest = answer;
  while (got == 1 && rest != '\n') got = read(STDIN_FILENO, &rest, 1);
  return answer == 'y' || answer == 'Y';
}

// What a saving session tells the loop in EditNews. kFailed is the value before the session, so a
// lock timeout or an error stop that never sets it simply ends the command with the session's
// status.
enum class Outcome { kSaved, kRefused, kEditAgain, kFailed };

}  // namespace

std::string NewsForEditor(std::string_view news) {
  std::string text = Cp437TextToUtf8(news);
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Only the CR directly before an LF goes: "a", CR, CR, LF keeps its first CR.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    lines += text[at];
  }
  return lines;
}

EditedNews NewsFromEditor(std::string_view text, std::string_view given) {
  EditedNews edited;
  Cp437Conversion conversion = Utf8TextToCp437(text);
  if (!conversion.refused.empty()) {
    edited.refused = conversion.refused;
    edited.line =
        1 + static_cast<int>(std::count(
                text.begin(), text.begin() + static_cast<std::ptrdiff_t>(conversion.at), '\n'));
    return edited;
  }
  const Text& bytes = conversion.bytes;
  constexpr std::string_view kCrLf = "\r\n";
  // A CR LF in the given text comes from a CR CR LF in news.txt, and its CR must survive. Only
  // when there was none can the CRs be the editor's own.
  const bool crLfSaved =
      given.find(kCrLf) == std::string_view::npos && bytes.find(kCrLf) != Text::npos;
  edited.bytes.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Skips the CR alone; the next turn meets the LF and writes CR LF for it.
    if (crLfSaved && bytes.compare(at, kCrLf.size(), kCrLf) == 0) continue;
    if (bytes[at] == '\n') edited.bytes += '\r';
    edited.bytes += bytes[at];
  }
  return edited;
}

int EditNews(int waitSeconds) {
  Text original;
  bool existed = false;
  // Settling here finishes an interrupted maintenance before the copy is taken, so that the later
  // session does not find news.txt altered by it.
  int status = RunNewsCommand(waitSeconds, true, [&](const NewsBoard&) {
    existed = FileExists(kNewsSource);
    if (existed) original = ReadFileBytes(kNewsSource, 1);
    return 0;
  });
  if (status != 0) return status;
  EditFile file;
  const std::string given = NewsForEditor(original);
  if (file.path().empty() || !file.Write(given)) {
    Complain("--edit: cannot write the file to edit: " + file.error());
    return 1;
  }
  for (;;) {
    if (!RunEditor(file.path())) {
      Complain("--edit: the editor did not end well; news.txt stays as it was");
      return 1;
    }
    std::optional<std::string> text = file.Read();
    if (!text) {
      Complain("--edit: cannot read " + Quoted(file.path()) + ": " + file.error());
      return 1;
    }
    // Compared with the first text, not the last round's, so undoing a refused edit by hand also
    // ends as unchanged.
    if (*text == given) {
      Say("news.txt is unchanged.\n");
      return 0;
    }
    Outcome outcome = Outcome::kFailed;
    status = RunNewsCommand(waitSeconds, true, [&](const NewsBoard& board) {
      // A file that appeared or vanished counts as changed too, not only one with other bytes.
      bool same = FileExists(kNewsSource) == existed &&
                  (!existed || ReadFileBytes(kNewsSource, 1) == original);
      if (!same) {
        Complain(
            "--edit: news.txt changed while it was edited (a run?), so it is not "
            "overwritten; the edit stays in " +
            Quoted(file.path()));
        file.Keep();
        return 1;
      }
      EditedNews edited = NewsFromEditor(*text, given);
      if (!edited.refused.empty()) {
        Complain(file.path() + ":" + std::to_string(edited.line) + ": " + edited.refused +
                 " has no character in code page 437");
        outcome = EditAgain() ? Outcome::kEditAgain : Outcome::kRefused;
        return 1;
      }
      ReplacementFile news(ResolveName(kNewsSource), kRewrittenNewsFile);
      news.Write(edited.bytes);
      // JudgeNews reads the new file by name, so the bytes must have left the buffer first.
      news.Flush();
      NewsVerdict verdict = JudgeNews(kRewrittenNewsFile, file.path(), board);
      for (const Finding& finding : verdict.findings) {
        Complain(Cp437TextToUtf8(FindingText(finding, true)));
      }
      if (verdict.stops) {
        outcome = EditAgain() ? Outcome::kEditAgain : Outcome::kRefused;
        return 1;
      }
      // Until this call news.txt holds its old bytes, so every return above leaves it alone.
      // TonightLine comes after it because it judges the news.txt on the board.
      news.Commit(ReplacementFile::Durability::kSyncFileAndDirectory);
      outcome = Outcome::kSaved;
      Say("news.txt saved with " + std::to_string(verdict.items) +
          (verdict.items == 1 ? " item.\n" : " items.\n") + TonightLine());
      return 0;
    });
    // The temporary file still holds the refused text, so the editor opens on it again; the
    // session's status 1 is dropped.
    if (outcome == Outcome::kEditAgain) continue;
    if (outcome == Outcome::kRefused) {
      Complain("--edit: news.txt stays as it was; the edit stays in " + Quoted(file.path()));
      file.Keep();
    }
    return status;
  }
}

}  // namespace heraldn
