// The example board under the fault shim (fault_shim.c): writes cut short change
// no byte of what the run leaves. The example's dates hold on any day from
// 2000 to 2078, so no clock is faked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

const std::vector<std::string> kBulletins = {"BULLETIN.ANS", "BULLETIN.ASC", "BULLETIN.TXT"};

using FileMap = std::map<std::string, std::string>;

std::string SourceFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Longer than the new bulletin, so that one written over it in place would show.
std::string OldBulletin(const std::string& name) {
  std::string text;
  for (int line = 0; line < 100; ++line) text += "An older " + name + "\r\n";
  return text;
}

class BoardFaultTest : public BoardFixture {
 protected:
  // The example board as shipped; without the maintenance, its bulletins are
  // there from an older run.
  void LayExample(bool maintenance = true) {
    for (const std::string& name : ListFiles()) unlink(PathOf(name).c_str());
    const std::filesystem::path example = std::filesystem::path(HERALDN_SOURCE_DIR) / "examples";
    for (const auto& entry : std::filesystem::directory_iterator(example / "board")) {
      WriteFile(entry.path().filename().string(), SourceFile(entry.path()));
    }
    if (maintenance) return;
    const std::string on = "RUNATMIDNIGHT=YES";
    std::string settings = ReadFile("heraldn.cfg");
    std::size_t at = settings.find(on);
    ASSERT_NE(std::string::npos, at) << "the example runs the maintenance no more";
    WriteFile("heraldn.cfg", settings.replace(at, on.size(), "RUNATMIDNIGHT=NO"));
    for (const std::string& name : kBulletins) WriteFile(name, OldBulletin(name));
  }

  FileMap Files() const {
    FileMap files;
    for (const std::string& name : ListFiles()) files[name] = ReadFile(name);
    return files;
  }

  // The board's files those of end, named one by one where they differ.
  void ExpectFiles(const FileMap& end) const {
    const FileMap now = Files();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : end) names.push_back(name);
    EXPECT_EQ(names, ListFiles());
    for (const auto& [name, bytes] : end) {
      auto found = now.find(name);
      if (found != now.end()) {
        EXPECT_EQ(bytes, found->second) << name;
      }
    }
  }

  RunResult Run(const std::vector<std::string>& shimSettings = {}) {
    std::vector<std::string> environment =
        RunEnvironment(shimSettings.empty() ? "" : FAULT_SHIM_PATH);
    environment.insert(environment.end(), shimSettings.begin(), shimSettings.end());
    return RunHeraldn(environment);
  }

  // The counted calls of a run, one "number call file" line each.
  std::vector<std::string> CallLog(const std::vector<std::string>& shimSettings = {}) {
    std::string log = board_ + ".calls";
    std::vector<std::string> settings = shimSettings;
    settings.push_back("FAULT_SHIM_LOG=" + log);
    EXPECT_EQ(0, Run(settings).exitStatus);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    unlink(log.c_str());
    return lines;
  }
};

int WriteCalls(const std::vector<std::string>& log) {
  int writes = 0;
  for (const std::string& line : log) {
    std::istringstream fields(line);
    std::string number, call;
    fields >> number >> call;
    if (call == "write" || call == "pwrite" || call == "writev") ++writes;
  }
  return writes;
}

// Every writer must go on after a write that took only part of its bytes: the
// work files, the intent, News.old, the new news.txt and the bulletins.
TEST_F(BoardFaultTest, ShortWritesChangeNoByteOfTheRun) {
  LayExample();
  const RunResult clean = Run();
  ASSERT_EQ(0, clean.exitStatus) << clean.output;
  const FileMap end = Files();
  for (const char* name : {"news.txt", "News.old"}) ASSERT_EQ(1, end.count(name)) << name;
  for (const std::string& name : kBulletins) ASSERT_EQ(1, end.count(name)) << name;
  LayExample();
  const int wholeWrites = WriteCalls(CallLog());

  for (int most : {1, 3, 7}) {
    const std::string setting = "FAULT_SHIM_SHORT_WRITES=" + std::to_string(most);
    SCOPED_TRACE(setting);
    LayExample();
    RunResult run = Run({setting});
    EXPECT_EQ(0, run.exitStatus) << run.errors;
    EXPECT_EQ(clean.output, run.output);
    ExpectFiles(end);
    LayExample();
    EXPECT_LT(wholeWrites, WriteCalls(CallLog({setting}))) << "no write was cut short";
  }
}

}  // namespace
}  // namespace heraldn::testing
