/*
 * Exercises the numbered-file layer: text lines, fixed-size records, byte positions, append
 * positions, deletion and the mapping of errno values to error numbers. A typical test writes raw
 * bytes to the board, opens them under a number from 1 to 255, works through that number and
 * closes it, then compares the bytes on disk. Failing calls run inside ErrorOf, which turns the
 * stop into a number. Open numbers are shared by all calls in the process, so a test that reuses a
 * number must close it first.
 */
#include "support/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/run_error.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;

constexpr char kZ = kCtrlZ;

// Names given to the file calls are relative to the board that SetUp enters, while PathOf supplies
// the path for direct system calls such as mkdir and chmod.
class FilesTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }

  // Every line of the file, read while AtEndOfText says there is more; then checks
  // that one more read stops the run with error 62.
  std::vector<std::string> AllLines(const std::string& bytes) {
    WriteFile("lines.txt", bytes);
    std::vector<std::string> lines;
    OpenTextInput("lines.txt", 1);
    while (!AtEndOfText(1)) lines.push_back(ReadTextLine(1));
    EXPECT_TRUE(AtEndOfText(1));
    EXPECT_EQ(kInputPastEndOfFile, ErrorOf([] { ReadTextLine(1); }));
    // Tables of cases call this in a loop, and opening number 1 again while it is in use would
    // stop with kFileAlreadyOpen.
    CloseFile(1);
    return lines;
  }

  // Runs the call in a child process without root's right to write every file;
  // gives the error number it stopped with, 0 when it returned.
  int ErrorAsOrdinaryUser(const std::function<void()>& call) {
    // The child may run as a user who does not own the board. Without write permission here, the
    // directory would refuse the call before the mode of the file under test mattered.
    chmod(board_.c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
      // The group has to change first, because a process that has given up root may no longer
      // change it. Exit code 250 reports a failed switch, so the call is not tried with root's
      // rights.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(250);
      int number = ErrorOf(call);
      CloseAllFilesAfterError();
      // Leaving with _exit skips the exit handlers and static destructors copied from the parent.
      // An exit status carries eight bits, so the error number has to stay below 256.
      _exit(number);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives 128 plus its number, for example 134 for SIGABRT, which is
    // 6, so a crash does not look like a return of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

struct LinesCase {
  std::string bytes;
  std::vector<std::string> lines;
};

// A CR ends a line and takes a directly following LF with it, but a CR directly after an LF inside
// a line is ordinary text. NULs are dropped and a Ctrl-Z ends the text. In "a\n\r\rb" the LF is
// text, the first CR follows it and is text too, and the second CR ends the line, which gives
// "a\n\r" and "b".
TEST_F(FilesTest, ReadTextLineEndsLinesAtCarriageReturns) {
  // The s suffix keeps the bytes after an embedded NUL, where a plain literal would end. Literals
  // are split after \x1a because a following letter such as b would be read as another hex digit.
  const LinesCase cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a\nb\n"}},
      {"a\r\r\n", {"a", ""}},
      {"a\n\rb\r\n", {"a\n\rb"}},
      {"a\0b\r\n"s, {"ab"}},
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"", {}},
      {"a\rb\r", {"a", "b"}},
      // A bare LF after a CR LF line end begins the next line.
      {"a\r\n\nb\r\n", {"a", "\nb"}},
      {"a\r\n\n\rb\r\n", {"a", "\n\rb"}},
      {"a\n\n\rb\r\n", {"a\n\n\rb"}},
      // Only the CR directly after an LF is ordinary; the next one ends the line.
      {"a\n\r\rb", {"a\n\r", "b"}},
      {"a\nx\rb", {"a\nx", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"\r", {""}},
      {"\n", {"\n"}},
      {"\r\r", {"", ""}},
      {"\r\n\r", {"", ""}},
      {"a\r\x1a", {"a"}},
      {"a\x1a"
       "b\r\n",
       {"a"}},
      {"\x1a"
       "abc",
       {}},
      {"\0\0\0"s, {""}},
      {"\0\r\n\0"s, {"", ""}},
      {"  a \t\r\n", {"  a \t"}},
      {"\xCD\xB3\xFF\r\n", {"\xCD\xB3\xFF"}},
      // A dropped NUL still stands between an LF and a CR, which then ends the line.
      {"a\n\0\rb"s, {"a\n", "b"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(c.lines, AllLines(c.bytes)) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(FilesTest, EmptyFileIsAtItsEndAtOnce) {
  WriteFile("empty.txt", "");
  OpenTextInput("empty.txt", 1);
  EXPECT_TRUE(AtEndOfText(1));
  EXPECT_EQ(kInputPastEndOfFile, ErrorOf([] { ReadTextLine(1); }));
  EXPECT_STREQ("Input past end of file", ErrorMessage(kInputPastEndOfFile));
}

TEST_F(FilesTest, EndOfTextAfterTheLastLine) {
  // The single line may end with CR LF, with a Ctrl-Z behind that, with more bytes behind the
  // Ctrl-Z, or with the end of the file. In each form the end must show right after the first
  // read.
  for (const char* bytes : {"a\r\n", "a\r\n\x1a", "a\r\n\x1a\r\n", "a"}) {
    WriteFile("end.txt", bytes);
    OpenTextInput("end.txt", 1);
    EXPECT_FALSE(AtEndOfText(1));
    EXPECT_EQ("a", ReadTextLine(1));
    EXPECT_TRUE(AtEndOfText(1)) << ::testing::PrintToString(bytes);
    CloseFile(1);
  }
}

// A line of 32767 bytes is returned whole, and one byte more stops the run with
// kIllegalFunctionCall instead of splitting the line.
TEST_F(FilesTest, LinesUpTo32767BytesAndNoLonger) {
  EXPECT_EQ(std::vector<std::string>{std::string(32767, 'x')},
            AllLines(std::string(32767, 'x') + "\r\n"));
  // Dropped NULs do not count towards the length.
  EXPECT_EQ(std::vector<std::string>{"a"}, AllLines(std::string(40000, '\0') + "a\r\n"));
  WriteFile("long.txt", std::string(32768, 'x') + "\r\n");
  OpenTextInput("long.txt", 1);
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { ReadTextLine(1); }));
}

TEST_F(FilesTest, LineEndsAcrossTheReadBuffer) {
  // The CR LF, the LF after an LF and a Ctrl-Z each fall on both sides of a 64 KiB
  // boundary of the file.
  std::string head = std::string(32000, 'y') + "\r\n" + std::string(32000, 'y') + "\r\n";
  // The head is 2 * 32002 = 64004 bytes, so the fill is 1531 bytes and ends at offset 65534. The
  // next byte is the last of the first 64 KiB and the one after it, at 65536, starts the second.
  // The head's lines have 32000 bytes to stay under the length limit.
  std::string fill(65535 - head.size(), 'z');
  EXPECT_EQ((std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill, "w"}),
            AllLines(head + fill + "\r\nw"));
  // The LF is at offset 65535 and the CR at 65536: the reader must still know across the boundary
  // that an LF came just before, or it would end the line at the CR.
  EXPECT_EQ(
      (std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill + "\n\rw"}),
      AllLines(head + fill + "\n\rw"));
  EXPECT_EQ((std::vector<std::string>{std::string(32000, 'y'), std::string(32000, 'y'), fill}),
            AllLines(head + fill +
                     "\r\x1a"
                     "w\r\n"));
}

TEST_F(FilesTest, LineEndsAcrossShortReads) {
  // Reads of one and two bytes put every CR LF, LF CR and Ctrl-Z across a refill.
  const LinesCase cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\rb\r\n", {"a\n\rb"}},
      {"a\r\r\n", {"a", ""}},
      {"a\n\0\rb"s, {"a\n", "b"}},
      {"a\r\x1a"
       "b",
       {"a"}},
  };
  // With size 1 every pair is split; with size 2 the pairs that start at an odd offset are, such
  // as the CR LF after the first "a".
  for (std::size_t size : {1, 2}) {
    LimitTextReadsForTest([size] { return size; });
    for (const LinesCase& c : cases) {
      EXPECT_EQ(c.lines, AllLines(c.bytes)) << size << ::testing::PrintToString(c.bytes);
    }
  }
  // The limit applies to files opened after it was set, so it has to be taken away before other
  // tests in this process read text.
  LimitTextReadsForTest(nullptr);
}

TEST_F(FilesTest, OpenTextInputFailures) {
  mkdir(PathOf("folder").c_str(), 0755);
  WriteFile("plain.txt", "x");
  EXPECT_EQ(kFileNotFound, ErrorOf([] { OpenTextInput("heraldn.cfg", 1); }));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenTextInput("nowhere/heraldn.cfg", 1); }));
  // A plain file in the place of a directory counts as a missing path, not as a missing file.
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenTextInput("plain.txt/heraldn.cfg", 1); }));
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { OpenTextInput("folder", 1); }));
  EXPECT_EQ(1, AvailableFileNumber());  // a failed open keeps no number
}

TEST_F(FilesTest, FileNumbersFrom1To255) {
  WriteFile("a.txt", "a\r\n");
  EXPECT_EQ(1, AvailableFileNumber());
  OpenTextInput("a.txt", 1);
  OpenTextInput("A.TXT", 2);
  // The lowest free number is given: 3 while 1 and 2 are open, and 1 again once it is closed. The
  // same file may be open twice for reading.
  EXPECT_EQ(3, AvailableFileNumber());
  CloseFile(1);
  EXPECT_EQ(1, AvailableFileNumber());
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenTextInput("a.txt", 2); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenRecordFile("b.dat", 2, 10); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenByteFile("c.txt", 2); }));
  // The number is checked before the disk is touched. Both calls would otherwise have created
  // their missing file.
  EXPECT_FALSE(FileExists("b.dat"));
  EXPECT_FALSE(FileExists("c.txt"));
  CloseFile(2);
  CloseFile(2);  // not open: ignored
  // Closing ignores numbers outside 1 to 255, though opening with them is an error.
  CloseFile(0);
  CloseFile(256);

  for (int number = 1; number <= kMaxFileNumber; ++number) {
    ASSERT_EQ(number, AvailableFileNumber());
    OpenTextInput("a.txt", number);
  }
  EXPECT_EQ("a", ReadTextLine(255));
  // With all 255 numbers taken there is none to give. The test asks for some error without fixing
  // which one.
  EXPECT_NE(0, ErrorOf([] { AvailableFileNumber(); }));
  CloseAllFiles();
  EXPECT_EQ(1, AvailableFileNumber());
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { OpenTextInput("a.txt", 0); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { OpenTextInput("a.txt", 256); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { ReadTextLine(9); }));
}

TEST_F(FilesTest, AFileOpenForWritingOrDeletingIsRefused) {
  WriteFile("news.txt", "a\r\n");
  OpenTextInput("news.txt", 1);
  // The open file is recognised by whatever spelling finds it, so another case of the name does
  // not get round the refusal.
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenByteFile("NEWS.TXT", 2); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenRecordFile("News.txt", 2, 5); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { DeleteFile("news.txt"); }));
  CloseFile(1);
  EXPECT_EQ(0, ErrorOf([] { DeleteFile("News.txt"); }));
  EXPECT_FALSE(Exists("news.txt"));
}

TEST_F(FilesTest, FileExistsAndDeleteFile) {
  mkdir(PathOf("folder").c_str(), 0755);
  WriteFile("NEWS.TXT", "x");
  EXPECT_TRUE(FileExists("news.txt"));
  // The lookup ignores letter case and blanks at the end of the name.
  EXPECT_TRUE(FileExists("News.txt  "));
  EXPECT_FALSE(FileExists("folder"));
  EXPECT_FALSE(FileExists("missing.txt"));
  EXPECT_FALSE(FileExists("nowhere/news.txt"));
  // Names that can never be valid here are errors, unlike names that merely find nothing.
  EXPECT_EQ(kDeviceUnavailable, ErrorOf([] { FileExists("C:NEWS.TXT"); }));
  EXPECT_EQ(kBadFileName, ErrorOf([] { FileExists("*.txt"); }));

  EXPECT_EQ(kFileNotFound, ErrorOf([] { DeleteFile("missing.txt"); }));
  // Deleting reports a missing directory as kFileNotFound, where opening reports kPathNotFound.
  EXPECT_EQ(kFileNotFound, ErrorOf([] { DeleteFile("nowhere/missing.txt"); }));
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { DeleteFile("folder"); }));
  EXPECT_EQ(0, ErrorOf([] { DeleteFile("news.txt"); }));
  EXPECT_FALSE(Exists("NEWS.TXT"));
  EXPECT_TRUE(Exists("folder"));
}

TEST_F(FilesTest, RecordsBeyondTheEndReadAsZeros) {
  WriteFile("two.dat", "AAAABBBB");
  WriteFile("half.dat", "AAAABBBBCC");
  char record[4];
  OpenRecordFile("two.dat", 1, 4);
  OpenRecordFile("HALF.DAT", 2, 4);
  ReadRecord(1, 2, record);
  EXPECT_EQ("BBBB", std::string(record, 4));
  // Record 5 would start at byte 16 of an 8-byte file, so all of it is zeros and reading it is no
  // error.
  ReadRecord(1, 5, record);
  EXPECT_EQ(std::string(4, '\0'), std::string(record, 4));
  // Record 3 covers bytes 8 to 11, but the file has 10 bytes: two come from the file and two are
  // filled with zeros.
  ReadRecord(2, 3, record);
  EXPECT_EQ("CC"s + std::string(2, '\0'), std::string(record, 4));
  EXPECT_EQ(kBadRecordNumber, ErrorOf([&] { ReadRecord(1, 0, record); }));
  EXPECT_EQ(kBadRecordNumber, ErrorOf([&] { WriteRecord(1, -1, record); }));
  CloseAllFiles();
  // Reading past the end must not lengthen the file.
  EXPECT_EQ("AAAABBBB", ReadFile("two.dat"));
  EXPECT_EQ("AAAABBBBCC", ReadFile("half.dat"));
}

TEST_F(FilesTest, WriteRecordNeverShortensAndGrowsWithZeros) {
  WriteFile("three.dat", "AAAABBBBCCCC");
  OpenRecordFile("three.dat", 1, 4);
  WriteRecord(1, 1, "xxxx");
  CloseFile(1);
  EXPECT_EQ("xxxxBBBBCCCC", ReadFile("three.dat"));

  OpenRecordFile("new.dat", 1, 4);
  CloseFile(1);
  EXPECT_EQ("", ReadFile("new.dat"));  // created empty when missing
  OpenRecordFile("new.dat", 1, 4);
  // Record 3 starts at byte 8 of an empty file, so bytes 0 to 7 become zeros. Writing record 1
  // afterwards fills the first four and leaves four zeros in between.
  WriteRecord(1, 3, "cccc");
  WriteRecord(1, 1, "aaaa");
  CloseFile(1);
  EXPECT_EQ("aaaa"s + std::string(4, '\0') + "cccc", ReadFile("new.dat"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenRecordFile("nowhere/new.dat", 1, 4); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { OpenRecordFile("x.dat", 1, 0); }));
}

TEST_F(FilesTest, ByteFilesWriteAtTheirPositionAndAreNeverShortened) {
  WriteFile("bytes.txt", "0123456789");
  OpenByteFile("Bytes.txt", 1);
  WriteBytes(1, "ab");
  // Positions count from 1, so XY replaces the bytes at offsets 5 and 6. The empty write between
  // must not move the position.
  SetPosition(1, 6);
  WriteBytes(1, "");
  WriteBytes(1, "XY");
  SetPosition(1, 3);
  WriteBytes(1, "-");
  CloseFile(1);
  EXPECT_EQ("ab-34XY789", ReadFile("bytes.txt"));

  OpenByteFile("fresh.txt", 1);
  // Starting at position 3 of an empty file leaves two zero bytes in front of what is written.
  SetPosition(1, 3);
  WriteBytes(1, "\r\n\x1a");
  EXPECT_EQ(kBadRecordNumber, ErrorOf([] { SetPosition(1, 0); }));
  CloseFile(1);
  EXPECT_EQ(std::string(2, '\0') + "\r\n\x1a", ReadFile("fresh.txt"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenByteFile("nowhere/fresh.txt", 1); }));
}

TEST_F(FilesTest, LargeByteWritesArriveWhole) {
  std::string big;
  // The block length is not a multiple of 26, so the alphabet breaks off at "l" where blocks meet,
  // and bytes lost or shifted show up in the comparison.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  OpenByteFile("big.txt", 1);
  for (int i = 0; i < 10; ++i) WriteBytes(1, big);
  // Position 2 lies far behind the three million bytes just written; the single byte must land
  // there and leave the rest as it was.
  SetPosition(1, 2);
  WriteBytes(1, "#");
  CloseFile(1);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += big;
  expected[1] = '#';
  EXPECT_EQ(expected, ReadFile("big.txt"));
}

// The result is the position, counted from 1, of the first Ctrl-Z within the last 128 bytes, or
// the size plus 1 when there is none. In 300 bytes the search covers offsets 172 to 299: a Ctrl-Z
// at 172 gives 173, while one at 171 is missed and gives 301.
TEST_F(FilesTest, AppendPositionFindsACtrlZInTheLast128Bytes) {
  struct AppendCase {
    std::string bytes;
    std::int64_t position;
  };
  // Offsets here count from 0, so a Ctrl-Z that is found is expected at its offset plus 1.
  auto withZ = [](std::size_t size, const std::vector<std::size_t>& offsets) {
    std::string bytes(size, 'x');
    for (std::size_t offset : offsets) bytes[offset] = kZ;
    return bytes;
  };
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
    // Finding the position must leave the Ctrl-Z and everything else in place; a later write
    // replaces it.
    EXPECT_EQ(c.bytes, ReadFile("news.old"));
  }
  EXPECT_EQ(1, AppendPosition("created.old"));
  EXPECT_TRUE(Exists("created.old"));
  EXPECT_EQ("", ReadFile("created.old"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { AppendPosition("nowhere/news.old"); }));
  mkdir(PathOf("folder").c_str(), 0755);
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { AppendPosition("folder"); }));
  // No file number stays taken, neither after success nor after the two failures above.
  EXPECT_EQ(1, AvailableFileNumber());
}

TEST_F(FilesTest, AppendingOverACtrlZKeepsWhatLiesBehindIt) {
  WriteFile("news.old",
            "old\r\n\x1a"
            "0123456789");
  // The Ctrl-Z is at offset 5, so the position is 6. The five new bytes replace it and "0123", and
  // "456789" stays because a byte file is not shortened.
  std::int64_t position = AppendPosition("news.old");
  OpenByteFile("news.old", 1);
  SetPosition(1, position);
  WriteBytes(1, "new\r\n");
  CloseFile(1);
  EXPECT_EQ("old\r\nnew\r\n456789", ReadFile("news.old"));
}

// Root is not bound by permission bits, so the calls run in a child that gives root up. The parent
// then reads the files to see that the refused calls changed nothing.
TEST_F(FilesTest, ReadOnlyFilesRefuseWritingAndDeleting) {
  WriteFile("settings.dat", "AAAA");
  WriteFile("bulletin.ans", "xyz");
  WriteFile("locked.txt", "secret\r\n");
  chmod(PathOf("settings.dat").c_str(), 0444);
  chmod(PathOf("bulletin.ans").c_str(), 0444);
  chmod(PathOf("locked.txt").c_str(), 0200);
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] {
              OpenRecordFile("settings.dat", 1, 4);
              char record[4];
              ReadRecord(1, 1, record);  // reading still works
              // This number differs from the expected one, so wrong data makes the test fail.
              if (std::string(record, 4) != "AAAA") ErrorStop(kDeviceIoError);
              WriteRecord(1, 1, "BBBB");
            }));
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] {
              OpenByteFile("bulletin.ans", 1);
              WriteBytes(1, "");  // nothing to write, nothing refused
              WriteBytes(1, "a");
            }));
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] { AppendPosition("bulletin.ans"); }));
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] { DeleteFile("bulletin.ans"); }));
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] { OpenTextInput("locked.txt", 1); }));
  EXPECT_EQ("AAAA", ReadFile("settings.dat"));
  EXPECT_EQ("xyz", ReadFile("bulletin.ans"));

  // A directory that refuses new entries.
  mkdir(PathOf("closed").c_str(), 0555);
  WriteFile("closed/old.txt", "x");
  EXPECT_EQ(kPathFileAccessError,
            ErrorAsOrdinaryUser([] { OpenRecordFile("closed/new.dat", 1, 4); }));
  EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([] { DeleteFile("closed/old.txt"); }));
  EXPECT_TRUE(Exists("closed/old.txt"));
  chmod(PathOf("closed").c_str(), 0755);  // so that the board can be removed
}

// Sets or clears the immutable attribute; false when the file system refuses.
bool SetImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first so that setting or clearing the one bit keeps the file's
  // other attributes.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

TEST_F(FilesTest, ImmutableFilesAreReadOnly) {
  WriteFile("frozen.dat", "AAAA");
  if (!SetImmutable(PathOf("frozen.dat"), true)) {
    GTEST_SKIP() << "this file system or user cannot set the immutable attribute";
  }
  int write = ErrorOf([] {
    OpenRecordFile("frozen.dat", 1, 4);
    WriteRecord(1, 1, "BBBB");
  });
  // The failed write leaves the file open under number 1, and the delete would then be refused for
  // being open and not for the attribute.
  CloseAllFiles();
  int append = ErrorOf([] { AppendPosition("frozen.dat"); });
  int remove = ErrorOf([] { DeleteFile("frozen.dat"); });
  // Even root cannot remove an immutable file, so the attribute is cleared before the checks and
  // the board can be cleaned up.
  SetImmutable(PathOf("frozen.dat"), false);
  EXPECT_EQ(kPathFileAccessError, write);
  EXPECT_EQ(kPathFileAccessError, append);
  EXPECT_EQ(kPathFileAccessError, remove);
  EXPECT_EQ("AAAA", ReadFile("frozen.dat"));
}

// The same errno can map to different numbers depending on the action: ENOENT is kPathNotFound
// when creating but kFileNotFound when deleting, and EIO is kDeviceIoError when reading or writing
// but kFileNotFound when deleting.
TEST(ErrorFromErrnoTest, MapsOntoTheErrorTable) {
  struct ErrnoCase {
    int error;
    FileAction action;
    int expected;
  };
  const ErrnoCase cases[] = {
      {ENOSPC, FileAction::kWrite, kDiskFull},
      {EDQUOT, FileAction::kWrite, kDiskFull},
      {EFBIG, FileAction::kWrite, kDiskFull},
      {EROFS, FileAction::kCreate, kPermissionDenied},
      {EROFS, FileAction::kWrite, kPermissionDenied},
      {EACCES, FileAction::kOpen, kPathFileAccessError},
      {EPERM, FileAction::kWrite, kPathFileAccessError},
      {EISDIR, FileAction::kCreate, kPathFileAccessError},
      {ENOENT, FileAction::kCreate, kPathNotFound},
      {ENOTDIR, FileAction::kCreate, kPathNotFound},
      {EMFILE, FileAction::kOpen, kTooManyFiles},
      {ENFILE, FileAction::kCreate, kTooManyFiles},
      {ENAMETOOLONG, FileAction::kOpen, kBadFileName},
      {EIO, FileAction::kRead, kDeviceIoError},
      {EIO, FileAction::kWrite, kDeviceIoError},
      {ELOOP, FileAction::kOpen, kDeviceIoError},
      {EACCES, FileAction::kDelete, kPathFileAccessError},
      {EPERM, FileAction::kDelete, kPathFileAccessError},
      {EISDIR, FileAction::kDelete, kPathFileAccessError},
      {EROFS, FileAction::kDelete, kPermissionDenied},
      {ENOENT, FileAction::kDelete, kFileNotFound},
      {EIO, FileAction::kDelete, kFileNotFound},
      {EBUSY, FileAction::kDelete, kFileNotFound},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(c.expected, ErrorFromErrno(c.error, c.action))
        << "errno " << c.error << " action " << static_cast<int>(c.action);
  }
}

}  // namespace
}  // namespace heraldn
