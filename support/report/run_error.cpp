/*
 * Turns an error number and the place that raised it into a RunError, and a RunError into the
 * report text. ErrorStop throws one at once, while StopOrCollect throws or gathers it. Both
 * constructors end in the one that formats the address, so address and what text are fixed from
 * then on, and ErrorReport later reads only the number and address.
 */
#include "support/report/run_error.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace heraldn {

const char* ErrorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kOutOfStringSpace: return "Out of string space";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadRecordNumber: return "Bad record number";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

namespace {

// The module name field of the report is eight characters wide.
constexpr const char* kModuleField = "HERALDN ";

// FNV-1a of the file's base name, folded to 16 bits: stable across build directories.
unsigned SourceFileHash(const char* file) {
  // Only the part after the last slash counts, so "a/x.cpp" and "b/x.cpp" hash alike.
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  std::uint32_t hash = 2166136261u;
  for (const char* p = base; *p; ++p) {
    // The cast keeps a byte above 127 from being sign-extended into the upper bits of the hash.
    hash ^= static_cast<unsigned char>(*p);
    hash *= 16777619u;
  }
  return (hash ^ (hash >> 16)) & 0xFFFFu;
}

}  // namespace

RunError::RunError(int number, ErrorContext context, SourcePlace where)
    : RunError(number, std::move(context), where.file, where.line) {}

RunError::RunError(int number, ErrorContext context, const char* file, unsigned line)
    : number_(number), context_(std::move(context)) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", SourceFileHash(file), line & 0xFFFFu);
  address_ = buffer;
  // Built here so that what() can return a pointer without allocating; context changed later does
  // not alter it.
  what_ = std::string(ErrorMessage(number)) + " at address " + address_;
}

const char* RunError::what() const noexcept { return what_.c_str(); }

void ErrorStop(int number, SourcePlace where) { throw RunError(number, ErrorContext(), where); }

void ErrorStop(int number, ErrorContext context, SourcePlace where) {
  throw RunError(number, std::move(context), where);
}

void StopOrCollect(ErrorCollector* collector, RunError error) {
  // With a collector the call returns, so the caller must be able to go on after the error.
  if (collector == nullptr) throw error;
  collector->push_back(std::move(error));
}

std::string ErrorReport(const RunError& error) {
  std::string report = "\r\n";
  report += ErrorMessage(error.number());
  report += " in ";
  report += "module ";
  report += kModuleField;
  report += " at address ";
  report += error.address();
  report += "\r\n";
  return report;
}

}  // namespace heraldn
