// The error stop: every error of the run travels as one RunError, thrown where it is
// met and caught once by the program's entry point, which prints the report and the
// error's line on standard error.
#pragma once

#include "support/report/source_place.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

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

// What a sysop needs to find the cause, for the error's line on standard error; the
// report on standard output never shows it.
struct ErrorContext {
  std::string file;     // the file at fault as the run resolved it, "" when none
  int line = 0;         // the line of that file, 0 when no line is at fault
  int osError = 0;      // errno of the failing call, 0 when none
  std::string message;  // what is wrong in plain words; "" for the error's own text
};

class RunError : public std::exception {
 public:
  RunError(int number, ErrorContext context, SourcePlace where);
  // The same with the place given as a source file and a line.
  RunError(int number, ErrorContext context, const char* file, unsigned line);

  int number() const { return number_; }
  // "XXXX:XXXX": a hash of the source file and the line of the failing call.
  const std::string& address() const { return address_; }
  const ErrorContext& context() const { return context_; }
  // Callers that know more of the input (the item, its first line) add it on the
  // way up; the number and the address stay.
  ErrorContext& context() { return context_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::string address_;
  ErrorContext context_;
  std::string what_;
};

// Stops the run with the error; the default argument names the place of the call.
[[noreturn]] void ErrorStop(int number, SourcePlace where = SourcePlace::Here());
[[noreturn]] void ErrorStop(int number, ErrorContext context,
                            SourcePlace where = SourcePlace::Here());

// The errors a check gathers where a run would stop, to go on to the next one.
using ErrorCollector = std::vector<RunError>;
// Throws the error when there is no collector; else gathers it and returns.
void StopOrCollect(ErrorCollector* collector, RunError error);

// The whole report as it goes to the standard output: CR LF, message, module and
// address, CR LF.
std::string ErrorReport(const RunError& error);

}  // namespace heraldn
