/*
 * Checks run errors from number to report: the message for a number, the exception ErrorStop
 * throws, the address it carries and the bytes finally shown. The address is computed from the
 * source file's name and the line, so the same place gives the same address in each run.
 */
#include "support/report/run_error.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace heraldn {
namespace {

// Numbers the table lacks, be they next to an entry such as 52 and 77, zero or negative, share one
// fallback text.
TEST(ErrorMessageTest, EveryErrorOfTheTable) {
  const std::pair<int, std::string> cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {14, "Out of string space"},
      {53, "File not found"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {52, "Unprintable error"},
      {77, "Unprintable error"},
      {255, "Unprintable error"},
      {-5, "Unprintable error"},
  };
  for (const auto& [number, message] : cases) EXPECT_EQ(message, ErrorMessage(number)) << number;
}

// Holds the one ErrorStop call of these tests, so that two errors caught through it come from the
// same source line and must have equal addresses. If nothing is thrown, the test fails and an
// error numbered 0 is returned.
RunError CaughtError(int number) {
  try {
    ErrorStop(number);
  } catch (const RunError& error) {
    return error;
  }
  ADD_FAILURE() << "ErrorStop returned";
  return RunError(0, {}, "", 0);
}

TEST(ErrorStopTest, ThrowsTheNumberWithAnAddressOfTheCallingPlace) {
  RunError first = CaughtError(kFileNotFound);
  RunError second = CaughtError(kFileNotFound);
  EXPECT_EQ(kFileNotFound, first.number());
  EXPECT_TRUE(std::regex_match(first.address(), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")))
      << first.address();
  // One call site, one address.
  EXPECT_EQ(first.address(), second.address());
  RunError elsewhere(kFileNotFound, {}, SourcePlace::Here());
  EXPECT_NE(first.address(), elsewhere.address());
  EXPECT_NE(RunError(5, {}, "a.cpp", 10).address(), RunError(5, {}, "b.cpp", 10).address());
  // The directory the source was built from does not change the address.
  EXPECT_EQ(RunError(5, {}, "/x/support/a.cpp", 10).address(),
            RunError(5, {}, "/y/a.cpp", 10).address());
}

TEST(ErrorReportTest, BytesOfTheReport) {
  RunError error(kFileNotFound, {}, "support/files.cpp", 0x123);
  ASSERT_EQ(9u, error.address().size());
  EXPECT_EQ("0123", error.address().substr(5));
  EXPECT_EQ("\r\nFile not found in module HERALDN  at address " + error.address() + "\r\n",
            ErrorReport(error));
  RunError unknown(99, {}, "x.cpp", 1);
  EXPECT_EQ("\r\nUnprintable error in module HERALDN  at address " + unknown.address() + "\r\n",
            ErrorReport(unknown));
}

}  // namespace
}  // namespace heraldn
