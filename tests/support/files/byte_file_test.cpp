/*
 * Exercises byte files, which write at a chosen position, and AppendPosition, which tells where
 * appending to a file begins. The writing tests go through file number 1 and compare the bytes on
 * disk after CloseFile. Positions count from 1, so position p is offset p - 1. The last test joins
 * the two halves by handing the position found to SetPosition before it writes.
 */
#include "support/files/byte_file.h"
#include "support/files/file_table.h"

#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;
using testing::FilesTest;

constexpr char kZ = kCtrlZ;

TEST_F(FilesTest, ByteFilesWriteAtTheirPositionAndAreNeverShortened) {
  WriteFile("bytes.txt", "0123456789");
  OpenByteFile("Bytes.txt", 1);
  WriteBytes(1, "ab");
  // Position 6 is offset 5. The empty write moves nothing, so XY lands on offsets 5 and 6, and the
  // dash then goes back to offset 2.
  SetPosition(1, 6);
  WriteBytes(1, "");
  WriteBytes(1, "XY");
  SetPosition(1, 3);
  WriteBytes(1, "-");
  CloseFile(1);
  EXPECT_EQ("ab-34XY789", ReadFile("bytes.txt"));

  OpenByteFile("fresh.txt", 1);
  // Starting at position 3 of an empty file skips offsets 0 and 1, which read back as NULs.
  SetPosition(1, 3);
  WriteBytes(1, "\r\n\x1a");
  EXPECT_EQ(kBadRecordNumber, ErrorOf([] { SetPosition(1, 0); }));
  CloseFile(1);
  EXPECT_EQ(std::string(2, '\0') + "\r\n\x1a", ReadFile("fresh.txt"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenByteFile("nowhere/fresh.txt", 1); }));
}

TEST_F(FilesTest, LargeByteWritesArriveWhole) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  OpenByteFile("big.txt", 1);
  for (int i = 0; i < 10; ++i) WriteBytes(1, big);
  SetPosition(1, 2);
  WriteBytes(1, "#");
  CloseFile(1);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += big;
  expected[1] = '#';
  EXPECT_EQ(expected, ReadFile("big.txt"));
}

TEST_F(FilesTest, AppendPositionFindsACtrlZInTheLast128Bytes) {
  struct AppendCase {
    std::string bytes;
    std::int64_t position;
  };
  auto withZ = [](std::size_t size, const std::vector<std::size_t>& offsets) {
    std::string bytes(size, 'x');
    for (std::size_t offset : offsets) bytes[offset] = kZ;
    return bytes;
  };
  // With 300 bytes the last 128 begin at offset 172, and the first Ctrl-Z from there on wins. None
  // there gives size + 1, the position just behind the file.
  const AppendCase cases[] = {
      {"", 1},
      {std::string(10, 'x'), 11},
      {withZ(300, {250}), 251},
      {withZ(300, {100}), 301},
      {withZ(300, {172}), 173},  // the first of the last 128 bytes
      {withZ(300, {171}), 301},
      {withZ(300, {299}), 300},
      {withZ(300, {200, 260}), 201},
      {withZ(128, {0}), 1},
      {withZ(129, {0}), 130},
      {withZ(1, {0}), 1},
  };
  for (const AppendCase& c : cases) {
    WriteFile("news.old", c.bytes);
    EXPECT_EQ(c.position, AppendPosition("News.old")) << c.bytes.size();
    EXPECT_EQ(c.bytes, ReadFile("news.old"));
  }
  EXPECT_EQ(1, AppendPosition("created.old"));
  EXPECT_TRUE(Exists("created.old"));
  EXPECT_EQ("", ReadFile("created.old"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { AppendPosition("nowhere/news.old"); }));
  mkdir(PathOf("folder").c_str(), 0755);
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { AppendPosition("folder"); }));
  EXPECT_EQ(1, AvailableFileNumber());
}

TEST_F(FilesTest, AppendingOverACtrlZKeepsWhatLiesBehindIt) {
  // The literal is split because a hex escape would take the digits after it as its own.
  WriteFile("news.old",
            "old\r\n\x1a"
            "0123456789");
  // The Ctrl-Z stands at offset 5, so the position is 6. The five new bytes cover it and 0123.
  std::int64_t position = AppendPosition("news.old");
  OpenByteFile("news.old", 1);
  SetPosition(1, position);
  WriteBytes(1, "new\r\n");
  CloseFile(1);
  EXPECT_EQ("old\r\nnew\r\n456789", ReadFile("news.old"));
}

}  // namespace
}  // namespace heraldn
