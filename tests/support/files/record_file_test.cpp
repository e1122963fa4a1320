/*
 * Checks record files, where record n of length L starts at offset (n - 1) * L and n counts from
 * 1. Reads fill a buffer of the caller's, and the bytes on disk are compared once the file is
 * closed.
 */
#include "support/files/record_file.h"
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

TEST_F(FilesTest, RecordsBeyondTheEndReadAsZeros) {
  WriteFile("two.dat", "AAAABBBB");
  WriteFile("half.dat", "AAAABBBBCC");
  char record[4];
  OpenRecordFile("two.dat", 1, 4);
  OpenRecordFile("HALF.DAT", 2, 4);
  ReadRecord(1, 2, record);
  EXPECT_EQ("BBBB", std::string(record, 4));
  ReadRecord(1, 5, record);
  EXPECT_EQ(std::string(4, '\0'), std::string(record, 4));
  // Record 3 starts at offset 8, where only CC is left, so the last two bytes are filled with
  // zeros.
  ReadRecord(2, 3, record);
  EXPECT_EQ("CC"s + std::string(2, '\0'), std::string(record, 4));
  EXPECT_EQ(kBadRecordNumber, ErrorOf([&] { ReadRecord(1, 0, record); }));
  EXPECT_EQ(kBadRecordNumber, ErrorOf([&] { WriteRecord(1, -1, record); }));
  CloseAllFiles();
  // Reading beyond the end must not make the file longer.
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
  // Writing record 3 first leaves offsets 0 to 7 as zeros. Record 1 then fills 0 to 3, and record
  // 2 stays zero.
  WriteRecord(1, 3, "cccc");
  WriteRecord(1, 1, "aaaa");
  CloseFile(1);
  EXPECT_EQ("aaaa"s + std::string(4, '\0') + "cccc", ReadFile("new.dat"));
  EXPECT_EQ(kPathNotFound, ErrorOf([] { OpenRecordFile("nowhere/new.dat", 1, 4); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { OpenRecordFile("x.dat", 1, 0); }));
}

}  // namespace
}  // namespace heraldn
