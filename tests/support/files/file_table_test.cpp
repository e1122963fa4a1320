/*
 * Checks the table of file numbers that text, record and byte files share: which number is free
 * next, when an open is refused, and how closing gives a number back. Files are opened and closed
 * in sequence, so each expectation depends on the numbers still held at that point.
 */
#include "support/files/file_table.h"
#include "support/files/byte_file.h"
#include "support/files/record_file.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"

#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;
using testing::FilesTest;

TEST_F(FilesTest, FileNumbersFrom1To255) {
  WriteFile("a.txt", "a\r\n");
  EXPECT_EQ(1, AvailableFileNumber());
  OpenTextInput("a.txt", 1);
  // Two text inputs may hold the same file at once, and the name matches in either case.
  OpenTextInput("A.TXT", 2);
  EXPECT_EQ(3, AvailableFileNumber());
  CloseFile(1);
  EXPECT_EQ(1, AvailableFileNumber());
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenTextInput("a.txt", 2); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenRecordFile("b.dat", 2, 10); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenByteFile("c.txt", 2); }));
  // A refused number must be noticed before the open creates a missing file.
  EXPECT_FALSE(FileExists("b.dat"));
  EXPECT_FALSE(FileExists("c.txt"));
  CloseFile(2);
  CloseFile(2);  // not open: ignored
  CloseFile(0);
  CloseFile(256);

  for (int number = 1; number <= kMaxFileNumber; ++number) {
    // The lowest free number comes first, so the loop fills 1 to 255 without a gap.
    ASSERT_EQ(number, AvailableFileNumber());
    OpenTextInput("a.txt", number);
  }
  EXPECT_EQ("a", ReadTextLine(255));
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
  // Number 2 is free here; the refusal comes from the file itself, which number 1 still reads.
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenByteFile("NEWS.TXT", 2); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { OpenRecordFile("News.txt", 2, 5); }));
  EXPECT_EQ(kFileAlreadyOpen, ErrorOf([] { DeleteFile("news.txt"); }));
  CloseFile(1);
  EXPECT_EQ(0, ErrorOf([] { DeleteFile("News.txt"); }));
  EXPECT_FALSE(Exists("news.txt"));
}

}  // namespace
}  // namespace heraldn
