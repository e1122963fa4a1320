// The error stop: every error of the run travels as one RunError, thrown where it is
// met and caught once by the program's entry point, which prints the report.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace heraldn {

// The error numbers the run can stop with; their messages are in ErrorMessage.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfStringSpace = 14,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  // A failure of the program itself; it has no message, so the report says
  // "Unprintable error".
  kUnnamedError = 51,
};

// The message text the report shows for an error number; "Unprintable error" for
// any number without one.
const char* ErrorMessage(int number);

class RunError : public std::exception {
 public:
  RunError(int number, const char* file, int line);

  int number() const { return number_; }
  // "XXXX:XXXX": a hash of the source file and the line that raised the error.
  const std::string& address() const { return address_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::string address_;
  std::string what_;
};

// Stops the run with the error; the default arguments name the place of the call.
[[noreturn]] void ErrorStop(int number, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE());

// The whole report as it goes to the standard output: CR LF, message, module and
// address, CR LF.
std::string ErrorReport(const RunError& error);

}  // namespace heraldn
