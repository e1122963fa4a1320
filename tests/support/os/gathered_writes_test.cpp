// Gathered writes leave a file as if each put had been written where it was put, in
// the order of the puts: whether it joined the bytes before it, sent them out first
// or went out at once.
#include "support/os/gathered_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files/file_test_fixture.h"

namespace heraldn::testing {
namespace {

constexpr std::int64_t kDirect = GatheredWrites::kDirect;
constexpr std::int64_t kWriteOut = GatheredWrites::kWriteOut;

struct Put {
  std::int64_t offset;
  std::int64_t size;
  int pieces = 1;  // the put's bytes split into this many pieces
};

// Puts of size below kDirect that follow one another from offset, count of them.
std::vector<Put> Following(std::int64_t offset, std::int64_t size, int count) {
  std::vector<Put> puts;
  puts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) puts.push_back({offset + i * size, size});
  return puts;
}

TEST_F(FilesTest, GatheredWritesLeaveEachPutWhereItWasPut) {
  struct Case {
    const char* name;
    std::vector<Put> puts;
  };
  std::vector<Case> cases = {
      {"small puts that follow one another", {{0, 10}, {10, 10}, {20, 5}}},
      {"a put elsewhere, back over gathered bytes and past them",
       {{0, 100}, {50, 10}, {60, 3}, {500, 3}}},
      {"a large put with nothing gathered, then one that follows it", {{0, kDirect}, {kDirect, 7}}},
      {"a large put after gathered bytes", {{0, 7}, {7, kDirect, 3}}},
      {"a large put in pieces after a put elsewhere", {{10, 7}, {0, kDirect + 5, 4}, {3, 2}}},
      {"gathered bytes past the write-out size, then a put back at the start", {}},
  };
  cases.back().puts = Following(0, kDirect - 1, static_cast<int>(kWriteOut / (kDirect - 1)) + 3);
  cases.back().puts.push_back({5, 9});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fd fd(open("gathered.dat", O_RDWR | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(fd);
    GatheredWrites writes;
    std::string expected;
    char fill = 'a';
    for (const Put& put : c.puts) {
      std::vector<std::string> pieces;
      for (int i = 0; i < put.pieces; ++i) {
        std::int64_t size = put.size / put.pieces + (i == 0 ? put.size % put.pieces : 0);
        pieces.emplace_back(static_cast<std::size_t>(size), fill);
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
      }
      std::vector<std::string_view> views(pieces.begin(), pieces.end());
      ASSERT_EQ(0, writes.Add(fd, put.offset, views));
      std::string bytes;
      for (const std::string& piece : pieces) bytes += piece;
      auto end = static_cast<std::size_t>(put.offset) + bytes.size();
      if (expected.size() < end) expected.resize(end, '\0');
      expected.replace(static_cast<std::size_t>(put.offset), bytes.size(), bytes);
    }
    ASSERT_EQ(0, writes.WriteOut(fd));
    EXPECT_EQ(static_cast<std::int64_t>(expected.size()), writes.WrittenUpTo());
    fd.Close();
    EXPECT_TRUE(ReadFile("gathered.dat") == expected) << "the file differs";
  }
}

// A copy from another file lands after the bytes gathered before it, which go out
// first, as writing the source's bytes there would: from the source's own offset to
// its end, a write-out's worth a call.
TEST_F(FilesTest, ACopyFromAFileLandsWhereWritingItsBytesWould) {
  std::string source;
  for (int i = 0; source.size() < static_cast<std::size_t>(kWriteOut + kDirect); ++i) {
    source += "line " + std::to_string(i) + "\r\n";
  }
  WriteFile("source.dat", source);
  for (std::size_t skipped : {std::size_t{0}, std::size_t{17}}) {
    SCOPED_TRACE(skipped);
    Fd from(open("source.dat", O_RDONLY));
    ASSERT_TRUE(from);
    ASSERT_EQ(static_cast<off_t>(skipped),
              lseek(from.get(), static_cast<off_t>(skipped), SEEK_SET));
    Fd fd(open("gathered.dat", O_RDWR | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(fd);
    GatheredWrites writes;
    ASSERT_EQ(0, writes.Add(fd, 0, "before "));
    std::int64_t at = 7;
    for (;;) {
      std::int64_t copied = 0;
      ASSERT_EQ(0, writes.Copy(fd, at, from.get(), copied));
      if (copied == 0) break;
      EXPECT_GE(kWriteOut, copied);
      at += copied;
    }
    const std::string expected = "before " + source.substr(skipped);
    EXPECT_EQ(static_cast<std::int64_t>(expected.size()), writes.WrittenUpTo());
    fd.Close();
    EXPECT_TRUE(ReadFile("gathered.dat") == expected) << "the file differs";
  }
}

// The error stop writes out what it can: bytes whose write failed stay gathered.
TEST_F(FilesTest, GatheredBytesWhoseWriteFailedStayGathered) {
  WriteFile("gathered.dat", "");
  Fd readOnly(open("gathered.dat", O_RDONLY));
  Fd writable(open("gathered.dat", O_WRONLY));
  GatheredWrites writes;
  ASSERT_EQ(0, writes.Add(readOnly, 0, "kept"));
  EXPECT_EQ(EBADF, writes.WriteOut(readOnly));
  EXPECT_EQ(EBADF, writes.Add(readOnly, 100, "elsewhere"));
  EXPECT_EQ(0, writes.WriteOut(writable));
  EXPECT_EQ("kept", ReadFile("gathered.dat"));
}

}  // namespace
}  // namespace heraldn::testing
