/*
 * Gives each test a fresh directory under /tmp and runs the built program there as a child
 * process, collecting its exit status and output. SetUp makes the directory and TearDown removes
 * it; EnterBoard is needed just for code run inside the test process. A plain run goes through
 * RunHeraldnAs, which first runs --check and --preview on a copy, then does the real run and
 * compares. For that, Entries records the files before and after, and ExpectCheckNamesTheRunsFiles
 * matches the difference with the names that --check printed.
 */
#include "tests/board_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/report/console.h"

namespace heraldn::testing {

void BoardFixture::SetUp() {
  char pattern[] = "/tmp/heraldn-test-XXXXXX";
  // mkdtemp replaces the X characters in pattern itself, so the array holds the real path
  // afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  board_ = pattern;
  // With a null buffer getcwd allocates the result, which is freed here once copied.
  char* cwd = getcwd(nullptr, 0);
  previousDirectory_ = cwd;
  std::free(cwd);
}

void BoardFixture::TearDown() {
  // Files opened in this process are closed before their directory goes, and the process leaves
  // the board so that the next test does not start in a removed directory.
  CloseAllFilesAfterError();
  if (chdir(previousDirectory_.c_str()) != 0) ADD_FAILURE() << "cannot leave the board";
  std::error_code ignored;
  std::filesystem::remove_all(board_, ignored);
}

std::string BoardFixture::PathOf(const std::string& name) const { return board_ + "/" + name; }

void BoardFixture::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << name;
}

// A file that cannot be opened gives an empty string, the same as an empty file; Exists tells the
// two apart.
std::string BoardFixture::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool BoardFixture::Exists(const std::string& name) const {
  struct stat info;
  // lstat does not follow links, so a link whose target is gone still exists.
  return lstat(PathOf(name).c_str(), &info) == 0;
}

std::vector<std::string> BoardFixture::ListFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board_)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives names in no particular order.
  std::sort(names.begin(), names.end());
  return names;
}

void BoardFixture::EnterBoard() {
  ASSERT_EQ(chdir(board_.c_str()), 0);
  StartConsoleForTest([](std::string_view) {}, false);
}

namespace {

std::string TakeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // Removed after reading, so the next run cannot be given this run's output.
  unlink(path.c_str());
  return content.str();
}

}  // namespace

BoardFixture::RunResult BoardFixture::RunHeraldn(const std::vector<std::string>& environment,
                                                 const std::vector<std::string>& arguments) const {
  return RunHeraldnAs(-1, environment, arguments);
}

BoardFixture::RunResult BoardFixture::RunHeraldnAs(
    int id, const std::vector<std::string>& environment,
    const std::vector<std::string>& arguments) const {
  // Runs with arguments, with prediction switched off or with a FAULT_SHIM_ entry in the
  // environment go straight to the board without a comparison.
  if (!arguments.empty() || !predictRuns_ || HasFaults(environment)) {
    return RunIn(board_, id, environment, arguments);
  }
  // Every run of the suite also checks that --check and --preview, on a copy of the
  // board as the run found it, predict what the run does.
  const std::string copy = board_ + ".prediction";
  // The copy must be taken before the real run changes the board. It lies beside the board, not
  // inside it, so Entries does not see it.
  CopyBoard(board_, copy);
  RunResult check = RunIn(copy, id, environment, {"--check"});
  RunResult preview = RunIn(copy, id, environment, {"--preview"});
  RemoveBoard(copy);
  const std::map<std::string, EntryVersion> before = Entries();
  RunResult run = RunIn(board_, id, environment, arguments);
  // Other exit statuses are not compared. Where the run ends with 255, --check and --preview must
  // end with 1; where it ends with 0, so must they.
  if (run.exitStatus == 0 || run.exitStatus == 255) {
    EXPECT_EQ(run.exitStatus == 255 ? 1 : 0, check.exitStatus) << "--check says:\n"
                                                               << check.output << "the run says:\n"
                                                               << run.output << run.errors;
    EXPECT_EQ(run.exitStatus == 255 ? 1 : 0, preview.exitStatus) << preview.errors;
    std::string bulletin = AnsiBulletinOf(run.output);
    if (run.exitStatus == 0 && !bulletin.empty()) {
      EXPECT_EQ(ReadFileIgnoringCase(bulletin), preview.output)
          << "--preview shows the bulletin " << bulletin;
    }
    if (run.exitStatus == 0) ExpectCheckNamesTheRunsFiles(check.output, before, Entries());
  }
  return run;
}

std::map<std::string, BoardFixture::EntryVersion> BoardFixture::Entries() const {
  std::map<std::string, EntryVersion> entries;
  std::error_code ignored;
  for (auto at = std::filesystem::recursive_directory_iterator(board_, ignored);
       at != std::filesystem::recursive_directory_iterator(); at.increment(ignored)) {
    struct stat info;
    // Entries that have vanished or cannot be examined are left out, as are directories. A link is
    // recorded as itself, not as its target.
    if (lstat(at->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    entries[std::filesystem::relative(at->path(), board_).string()] = {
        info.st_ino, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return entries;
}

namespace {

// A name as the run's names are matched: "/" or "\\" between directories, letters
// in either case.
std::string Comparable(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// The files the run keeps for itself, and the temporary one a bulletin's leaves.
bool IsRunsOwnFile(const std::string& comparable) {
  for (const char* own : {"HERALDN.CFG", "HERALDN.DAT", "NEWS.DAT", "NEWS.TXT", "NEWS.OLD",
                          "HERALDN-EXPIRY.INTENT", "HERALDN-EXPIRY.NEWS"}) {
    if (comparable == own) return true;
  }
  return comparable.ends_with("~NEW");
}

// The names of "A, B and C" up to the full stop, those inside the board only.
std::set<std::string> NamesOf(const std::string& line, std::size_t from) {
  // Cut at the last full stop, because the file names contain stops too.
  std::string list = line.substr(from, line.rfind('.') - from);
  std::set<std::string> names;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(", ", at);
    std::size_t andAt = list.find(" and ", at);
    std::size_t end = std::min(comma, andAt);
    // For "A.ANS, B.ASC and C.TXT" the first end is the comma at 5 and the next name starts at 7.
    // Then " and " at 12 ends B.ASC, and C.TXT starts at 17. No separator follows it, so the rest
    // of the list is taken and the loop ends.
    std::string name = Comparable(list.substr(at, end == std::string::npos ? end : end - at));
    // Names that are absolute or contain ".." may lie outside the board, where Entries does not
    // look, so they cannot be compared.
    if (!name.empty() && name[0] != '/' && name.find("..") == std::string::npos) {
      names.insert(name);
    }
    if (end == std::string::npos) break;
    at = end + (end == comma ? 2 : 5);
  }
  return names;
}

}  // namespace

// "The run writes A, B and C." or "... writes no bulletin and deletes the old ones: A."
// against the files the run made anew and the ones it removed, its own files aside.
void BoardFixture::ExpectCheckNamesTheRunsFiles(const std::string& checkOutput,
                                                const std::map<std::string, EntryVersion>& before,
                                                const std::map<std::string, EntryVersion>& after) {
  std::set<std::string> made;
  std::set<std::string> removed;
  for (const auto& [name, version] : after) {
    // A file counts as made if it is new or if its inode, size or modification time differs.
    // Rewriting a file with the same bytes therefore normally counts as well.
    auto old = before.find(name);
    if ((old == before.end() || old->second != version) && !IsRunsOwnFile(Comparable(name))) {
      made.insert(Comparable(name));
    }
  }
  for (const auto& [name, version] : before) {
    if (after.count(name) == 0 && !IsRunsOwnFile(Comparable(name)))
      removed.insert(Comparable(name));
  }
  const std::string writes = "The run writes ";
  const std::string deletes = "writes no bulletin and deletes the old ones";
  std::set<std::string> written;
  std::set<std::string> deleted;
  std::istringstream lines(checkOutput);
  bool said = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(writes)) {
      written = NamesOf(line, writes.size());
      said = true;
    } else if (std::size_t at = line.find(deletes); at != std::string::npos) {
      // Names are read only where ": " follows the phrase. Without it the set stays empty, and the
      // run must then have removed nothing.
      if (line.compare(at + deletes.size(), 2, ": ") == 0) {
        deleted = NamesOf(line, at + deletes.size() + 2);
      }
      said = true;
    }
  }
  // At least one of the two sentences must appear; otherwise two empty sets would match and hide a
  // --check that says nothing.
  EXPECT_TRUE(said) << "--check names no files:\n" << checkOutput;
  EXPECT_EQ(written, made) << "--check says:\n" << checkOutput;
  EXPECT_EQ(deleted, removed) << "--check says:\n" << checkOutput;
}

// The name of the ANSI bulletin a run wrote, from its first "Now creating" line.
std::string BoardFixture::AnsiBulletinOf(const std::string& output) {
  const std::string marker = "Now creating ";
  std::size_t at = output.find(marker);
  // Without the marker or its " DONE" the name is empty, and the caller then skips the comparison
  // with --preview.
  if (at == std::string::npos) return "";
  std::size_t end = output.find(" DONE", at);
  if (end == std::string::npos) return "";
  return output.substr(at + marker.size(), end - at - marker.size());
}

std::string BoardFixture::ReadFileIgnoringCase(const std::string& name) const {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::size_t slash = path.rfind('/');
  // Only the last part of the name is matched in either letter case; the directories before it
  // must be spelled as on disk.
  std::string directory = slash == std::string::npos ? board_ : PathOf(path.substr(0, slash));
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    std::string found = entry.path().filename().string();
    if (SameNameIgnoringCase(found, last)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      return content.str();
    }
  }
  return "";
}

bool BoardFixture::HasFaults(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    if (entry.rfind("FAULT_SHIM_", 0) == 0) return true;
  }
  return false;
}

void BoardFixture::CopyBoard(const std::string& from, const std::string& to) {
  // If the target already existed, cp would put the copy inside it rather than in its place.
  RemoveBoard(to);
  pid_t child = fork();
  if (child == 0) {
    // -a keeps modes, times and links, so the copy behaves like the board it was taken from.
    execlp("cp", "cp", "-a", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    // Reached only if cp could not be started. _exit ends the child without running the exit
    // handlers and buffers inherited from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cannot copy " << from;
}

void BoardFixture::RemoveBoard(const std::string& directory) {
  std::error_code ignored;
  // A test may have taken rights away from the directory, and without them its entries could not
  // be removed. Errors are ignored, so a directory that does not exist does no harm.
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(directory, ignored);
}

BoardFixture::RunResult BoardFixture::RunIn(const std::string& directory, int id,
                                            const std::vector<std::string>& environment,
                                            const std::vector<std::string>& arguments) const {
  RunResult result;
  // Kept beside the board so that they do not appear among its files. The names are the same for
  // every run of a fixture, so its runs must follow one another.
  std::string outputPath = board_ + ".out";
  std::string errorPath = board_ + ".err";
  // The pointers lead into the caller's strings, which stay alive in the child until execv.
  std::vector<char*> argv = {const_cast<char*>("heraldn")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    // Opened before the change of user below, who may have no right to create files here.
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The groups go first and the user last: once setuid has given up root, the other two calls
    // would be refused. A failure ends with 126, apart from the 127 of a failed start.
    if (id >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 ||
                    setuid(static_cast<uid_t>(id)) != 0)) {
      _exit(126);
    }
    // putenv keeps the pointer instead of copying, which is fine here because the strings last
    // until execv, and the parent's environment stays as it was.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execv(HERALDN_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A run killed by a signal gives 128 plus its number, as in a shell: signal 9 gives 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = TakeFile(outputPath);
  result.errors = TakeFile(errorPath);
  return result;
}

std::string MaskAddress(const std::string& output) {
  // "at address 12AB:0040" becomes "at address XXXX:XXXX"; lower-case hex digits are not matched.
  return std::regex_replace(output, std::regex("at address [0-9A-F]{4}:[0-9A-F]{4}"),
                            "at address XXXX:XXXX");
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace heraldn::testing
