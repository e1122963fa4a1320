// The example board under the fault shim (fault_shim.c) outside the expiry rewrite:
// writes cut short change no byte of what the run leaves, and a run killed or
// meeting a full disk at any call leaves each bulletin old or new, whole, with the
// next run ending as an undisturbed one. The example's dates hold on any day from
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
#include "tests/e2e/shim_fixture.h"

namespace heraldn::testing {
namespace {

const std::vector<std::string> kBulletins = {"BULLETIN.ANS", "BULLETIN.ASC", "BULLETIN.TXT"};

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

class BoardFaultTest : public ShimFixture {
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

  void ExpectNoTemporaryLeft() const {
    for (const std::string& name : ListFiles()) {
      EXPECT_EQ(std::string::npos, name.find("~new")) << name << " is left behind";
    }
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

struct Fault {
  const char* name;
  const char* setting;
  bool kills;
};

const std::vector<Fault> kFaults = {
    {"KilledBefore", "FAULT_SHIM_KILL_BEFORE=", true},
    {"KilledAfter", "FAULT_SHIM_KILL_AFTER=", true},
    {"DiskFullFrom", "FAULT_SHIM_FULL_AT=", false},
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class BoardFaultPointsTest : public BoardFaultTest, public ::testing::WithParamInterface<Fault> {};

// Every counted call of the whole run, from the settings to the last work file.
TEST_P(BoardFaultPointsTest, EachBulletinOldOrNewAndTheNextRunAsClean) {
  LayExample(false);
  const RunResult clean = Run();
  ASSERT_EQ(0, clean.exitStatus) << clean.output;
  const FileMap end = Files();
  LayExample(false);
  const int points = static_cast<int>(CallLog().size());
  ASSERT_LT(10, points);

  for (int point = 1; point <= points; ++point) {
    const std::string setting = GetParam().setting + std::to_string(point);
    SCOPED_TRACE(setting);
    LayExample(false);
    RunResult faulted = Run({setting});
    if (GetParam().kills) {
      ASSERT_EQ(kKilled, faulted.exitStatus) << faulted.output;
    } else if (faulted.exitStatus != 0) {
      ASSERT_EQ(255, faulted.exitStatus) << faulted.output;
      EXPECT_NE(std::string::npos,
                faulted.output.find("\r\nDisk full in module HERALDN  at address "))
          << faulted.output;
      // A stopped run takes its temporary file away: it holds room a full disk needs.
      ExpectNoTemporaryLeft();
    }
    for (const std::string& name : kBulletins) {
      std::string now = Exists(name) ? ReadFile(name) : "";
      EXPECT_TRUE(now == OldBulletin(name) || now == end.at(name))
          << name << " is neither the old bulletin nor the new one, " << now.size() << " bytes"
          << (Exists(name) ? "" : ", missing");
    }

    RunResult rerun = Run();
    EXPECT_EQ(0, rerun.exitStatus) << rerun.output;
    EXPECT_EQ(clean.output, rerun.output);
    ExpectNoTemporaryLeft();
    ExpectFiles(end);
    if (HasFailure()) return;  // one broken point is enough to read
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardFaultPointsTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace heraldn::testing
