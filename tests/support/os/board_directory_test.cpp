/*
 * Checks directory listings of the board, and the descriptor lent for it, both with and without
 * the run lock held. The bool parameter decides whether SetUp acquires the lock, so each test runs
 * twice and must give the same listings. Listed collects the names through ForEachDirectoryEntry,
 * and HeldDirectoryFd gives a descriptor for the board while the lock is held, otherwise -1.
 */
#include "support/os/board_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/access/run_lock.h"
#include "tests/board_fixture.h"

namespace heraldn {
namespace {

class BoardDirectoryTest : public testing::BoardFixture,
                           public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    if (GetParam()) {
      ASSERT_TRUE(lock_.Acquire(0));
    }
  }
  void TearDown() override {
    // This also runs when the lock was not acquired or a test has already released it.
    lock_.Release();
    BoardFixture::TearDown();
  }

  // The names the directory lists, without "." and "..", sorted.
  static std::vector<std::string> Listed(const std::string& directory) {
    std::vector<std::string> names;
    EXPECT_TRUE(ForEachDirectoryEntry(directory, [&names](const DirectoryEntry& entry) {
      if (entry.name != "." && entry.name != "..") names.emplace_back(entry.name);
    }));
    // Directory order is not defined, so names are sorted by byte value, which puts "B.TXT" before
    // "a.txt".
    std::sort(names.begin(), names.end());
    return names;
  }

  RunLock lock_;
};

// Held or not, each listing is read anew: what changed since the last one shows.
TEST_P(BoardDirectoryTest, EachListingReadsTheDiskAnew) {
  WriteFile("a.txt", "a");
  WriteFile("B.TXT", "b");
  for (const std::string directory : {"", "."}) {
    EXPECT_EQ((std::vector<std::string>{"B.TXT", "a.txt"}), Listed(directory));
  }
  WriteFile("c.txt", "c");
  unlink("a.txt");
  EXPECT_EQ((std::vector<std::string>{"B.TXT", "c.txt"}), Listed(""));
}

TEST_P(BoardDirectoryTest, AVisitorThatListsAgainSeesTheWholeDirectory) {
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  std::vector<std::vector<std::string>> inner;
  // The visitor lists the directory while the outer listing is under way. If both shared a read
  // position, entries would be lost or repeated.
  ForEachDirectoryEntry("", [&inner](const DirectoryEntry& entry) {
    if (entry.name == "a.txt" || entry.name == "b.txt") inner.push_back(Listed(""));
  });
  const std::vector<std::string> whole{"a.txt", "b.txt"};
  EXPECT_EQ((std::vector<std::vector<std::string>>{whole, whole}), inner);
  EXPECT_EQ(whole, Listed(""));
}

TEST_P(BoardDirectoryTest, OtherDirectoriesAreOpenedThemselves) {
  ASSERT_EQ(0, mkdir("sub", 0755));
  WriteFile("sub/inner.txt", "x");
  EXPECT_EQ(std::vector<std::string>{"inner.txt"}, Listed("sub"));
  // Even with the lock held, a subdirectory gets no lent descriptor.
  EXPECT_EQ(-1, HeldDirectoryFd("sub"));
  EXPECT_EQ(-1, HeldDirectoryFd(PathOf("sub")));
  EXPECT_FALSE(ForEachDirectoryEntry("missing", [](const DirectoryEntry&) {}));
}

TEST_P(BoardDirectoryTest, OnlyAHeldLockLendsItsDescriptor) {
  EXPECT_EQ(GetParam(), HeldDirectoryFd("") >= 0);
  EXPECT_EQ(HeldDirectoryFd(""), HeldDirectoryFd("."));
  lock_.Release();
  EXPECT_EQ(-1, HeldDirectoryFd(""));
}

INSTANTIATE_TEST_SUITE_P(HeldAndOpened, BoardDirectoryTest, ::testing::Bool());

}  // namespace
}  // namespace heraldn
