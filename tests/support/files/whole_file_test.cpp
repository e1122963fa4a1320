/*
 * Checks how files are looked up, deleted and refused for writing by the names a caller gives, and
 * that a refusal leaves their contents alone. Each scenario makes its files with WriteFile, runs
 * the calls inside ErrorOf or ErrorAsOrdinaryUser, and compares the error number that comes back,
 * where 0 means the call finished. Modes and attributes are set on the disk beforehand, and the
 * ones that would hinder clean-up are undone before a test ends.
 */
#include "support/files/whole_file.h"
#include "support/files/byte_file.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/text_input.h"

#include <sys/stat.h>
#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;
using testing::FilesTest;
using testing::SetImmutable;

TEST_F(FilesTest, FileExistsAndDeleteFile) {
  mkdir(PathOf("folder").c_str(), 0755);
  WriteFile("NEWS.TXT", "x");
  EXPECT_TRUE(FileExists("news.txt"));
  // Letter case and trailing blanks in the given name do not count, so this finds NEWS.TXT too.
  EXPECT_TRUE(FileExists("News.txt  "));
  EXPECT_FALSE(FileExists("folder"));
  EXPECT_FALSE(FileExists("missing.txt"));
  EXPECT_FALSE(FileExists("nowhere/news.txt"));
  // A drive prefix or a wildcard stops with an error; a missing file or directory just gives
  // false.
  EXPECT_EQ(kDeviceUnavailable, ErrorOf([] { FileExists("C:NEWS.TXT"); }));
  EXPECT_EQ(kBadFileName, ErrorOf([] { FileExists("*.txt"); }));

  EXPECT_EQ(kFileNotFound, ErrorOf([] { DeleteFile("missing.txt"); }));
  EXPECT_EQ(kFileNotFound, ErrorOf([] { DeleteFile("nowhere/missing.txt"); }));
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { DeleteFile("folder"); }));
  EXPECT_EQ(0, ErrorOf([] { DeleteFile("news.txt"); }));
  EXPECT_FALSE(Exists("NEWS.TXT"));
  EXPECT_TRUE(Exists("folder"));
}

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
              // A wrong read stops with a different number than the one expected, so it cannot
              // pass for the refused write.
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

TEST_F(FilesTest, ImmutableFilesAreReadOnly) {
  WriteFile("frozen.dat", "AAAA");
  if (!SetImmutable(PathOf("frozen.dat"), true)) {
    GTEST_SKIP() << "this file system or user cannot set the immutable attribute";
  }
  int write = ErrorOf([] {
    OpenRecordFile("frozen.dat", 1, 4);
    WriteRecord(1, 1, "BBBB");
  });
  // The refused write left number 1 open, and deleting an open file fails with kFileAlreadyOpen,
  // which would hide the result wanted here.
  CloseAllFiles();
  int append = ErrorOf([] { AppendPosition("frozen.dat"); });
  int remove = ErrorOf([] { DeleteFile("frozen.dat"); });
  // The results are already stored, so the attribute can go first; an immutable file could not be
  // removed with the board.
  SetImmutable(PathOf("frozen.dat"), false);
  EXPECT_EQ(kPathFileAccessError, write);
  EXPECT_EQ(kPathFileAccessError, append);
  EXPECT_EQ(kPathFileAccessError, remove);
  EXPECT_EQ("AAAA", ReadFile("frozen.dat"));
}

}  // namespace
}  // namespace heraldn
