// A whole run in process, on a board made of the input, in a fresh directory each
// time. The input is split at each "\x1e\x1e" into heraldn.cfg, news.txt, News.old
// and heraldn-expiry.intent, in that order; a file whose part is missing does not
// exist (so an input without the mark is a configuration alone).
//
// The fuzzer may run as root and PATHTOFILE names the bulletins, so every "/",
// backslash and ":" leaves the configuration, and ".." until none is left: then no
// name can leave the board. A run ends with status 0 or 255, leaves no file open,
// creates nothing beside its board, and after status 0 the work files are gone.
// A stop must name its error: the run turns an exception it does not know into
// "Unprintable error" and a failed allocation into "Out of string space", and
// neither may come from inputs this small. On standard error a stopped run writes
// exactly one error line, and a run that ends normally only warnings and notes.
// Before the run, heraldn --check reads the same board, changes nothing in it, and
// finds an error exactly when the run then stops with one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/board_check.h"
#include "app/program_run.h"
#include "fuzz/fuzz_files.h"
#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"

namespace {

constexpr std::string_view kPartMark = "\x1e\x1e";
constexpr const char* kPartFiles[] = {"heraldn.cfg", "news.txt", "News.old",
                                      "heraldn-expiry.intent"};
// Left by a normal run: none of these, in any letter case.
constexpr const char* kGoneAfterRun[] = {"heraldn.dat", "news.dat", "heraldn-expiry.intent",
                                         "heraldn-expiry.news"};
constexpr const char* kBoard = "board";

std::string root;
// libFuzzer keeps its corpus and findings by relative names, so each input enters
// the board and comes back.
int startDirectory = -1;

// No name in the configuration may reach beyond the board.
std::string Sandboxed(std::string_view configuration) {
  std::string text;
  for (char c : configuration) {
    if (c != '/' && c != '\\' && c != ':') text += c;
  }
  for (std::size_t at; (at = text.find("..")) != std::string::npos;) text.erase(at, 2);
  return text;
}

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) __builtin_trap();
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Whether a line of standard error is a warning or a note: "warning: " or "note: "
// right after "heraldn: " and the FILE: or FILE:LINE: before it. The board's names
// hold no ":" here, so the first one ends FILE; the quoted texts of a message may
// hold anything.
bool IsWarningOrNote(std::string_view line) {
  std::string_view rest = line.substr(9);
  if (rest.substr(0, 6) == "note: " || rest.substr(0, 9) == "warning: ") return true;
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  rest.remove_prefix(colon + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && rest.substr(digits, 1) == ":") rest.remove_prefix(digits + 1);
  return rest.substr(0, 10) == " warning: ";
}

// The lines of standard error that are neither warnings nor notes; a line that is
// not in the program's form at all counts as a fault.
int ErrorLines(std::string_view text) {
  int errors = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) __builtin_trap();
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.substr(0, 9) != "heraldn: ") __builtin_trap();
    if (!IsWarningOrNote(line)) ++errors;
  }
  return errors;
}

// Every entry of the board with its kind, size, time and bytes, to see that a check
// leaves it as it was.
std::vector<std::string> Snapshot(const std::string& directory) {
  std::vector<std::string> entries;
  for (const std::string& name : Entries(directory)) {
    const std::string path = directory + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) __builtin_trap();
    std::string entry = name + " " + std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) +
                        "." + std::to_string(info.st_mtim.tv_nsec) + " ";
    if (S_ISREG(info.st_mode)) entry += ReadWholeFile(path);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/heraldn-whole-run-XXXXXX";
  startDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startDirectory < 0 || mkdtemp(pattern.data()) == nullptr) std::abort();
  root = pattern;
  std::atexit([] { rmdir(root.c_str()); });
  // A stopped run waits for a key only on a console; the fuzzer must never wait.
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0) std::abort();
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t at; parts.size() + 1 < std::size(kPartFiles) &&
                       (at = input.find(kPartMark)) != std::string_view::npos;) {
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartMark.size());
  }
  parts.push_back(input);

  const std::string board = root + "/" + kBoard;
  if (mkdir(board.c_str(), 0755) != 0 || chdir(board.c_str()) != 0) __builtin_trap();
  WriteWholeFile(kPartFiles[0], Sandboxed(parts[0]));
  for (std::size_t i = 1; i < parts.size(); ++i) WriteWholeFile(kPartFiles[i], parts[i]);

  // Odd sizes run on a terminal console, even ones redirected.
  std::string console;
  heraldn::StartConsoleForTest([&console](std::string_view text) { console += text; },
                               size % 2 == 1);
  std::string diagnostics;
  heraldn::SendDiagnosticsForTest([&diagnostics](std::string_view text) { diagnostics += text; });
  const std::vector<std::string> before = Snapshot(board);
  const int verdict = heraldn::CheckBoard(0, false, [](std::string_view) {});
  if (Snapshot(board) != before) __builtin_trap();
  diagnostics.clear();
  const int status = heraldn::RunProgram();
  heraldn::StartConsoleForTest([](std::string_view) {}, false);
  heraldn::SendDiagnosticsForTest(nullptr);
  if (status != 0 && status != 255) __builtin_trap();
  if (verdict != (status == 255 ? 1 : 0)) __builtin_trap();
  if (ErrorLines(diagnostics) != (status == 255 ? 1 : 0)) __builtin_trap();
  if (status == 255 && (console.find("\r\nUnprintable error in module") != std::string::npos ||
                        console.find("\r\nOut of string space in module") != std::string::npos)) {
    __builtin_trap();
  }
  if (heraldn::AvailableFileNumber() != 1) __builtin_trap();

  const std::vector<std::string> left = Entries(board);
  if (fchdir(startDirectory) != 0) __builtin_trap();
  const std::vector<std::string> beside = Entries(root);
  if (beside.size() != 1 || beside[0] != kBoard) __builtin_trap();

  for (const std::string& name : left) {
    if (status == 0) {
      for (const char* gone : kGoneAfterRun) {
        if (heraldn::SameNameIgnoringCase(name, gone)) __builtin_trap();
      }
    }
    const std::string path = board + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) __builtin_trap();
    if (unlink(path.c_str()) != 0) __builtin_trap();
  }
  if (rmdir(board.c_str()) != 0) __builtin_trap();
  return 0;
}
