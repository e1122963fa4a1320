// Files of fixed-length records, counted from 1 and held as 32-bit numbers: record n
// occupies the bytes from RecordPosition(n, length) on. Bytes beyond the end of the
// file read as zeros; writing never shortens a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/access/file_names.h"
#include "support/os/fd.h"
#include "support/report/source_place.h"

namespace heraldn {
struct OpenFile;
}

namespace heraldn {

// The byte position (from 1) where record n of records of length bytes begins.
constexpr std::int64_t RecordPosition(std::int64_t recordNumber, std::int64_t length) {
  return (recordNumber - 1) * length + 1;
}

// A missing file is created (a directory of the path missing: error 76); a file that
// refuses writing is opened for reading only, and refuses the first write (75 or 70).
void OpenRecordFile(std::string_view name, int number, int recordLength,
                    SourcePlace where = SourcePlace::Here());
void OpenRecordFile(const ResolvedName& name, int number, int recordLength,
                    SourcePlace where = SourcePlace::Here());
// The run's own record file, created exclusively and never through a link (a name
// there already: error 75).
void CreateRecordFile(std::string_view name, int number, int recordLength,
                      SourcePlace where = SourcePlace::Here());
// A record number below 1: error 63.
void ReadRecord(int number, std::int32_t recordNumber, void* destination,
                SourcePlace where = SourcePlace::Here());
// count records one after another from recordNumber on, in one read: the same bytes
// as count ReadRecord calls, records past the end of the file reading as zeros.
void ReadRecords(int number, std::int32_t recordNumber, int count, void* destination,
                 SourcePlace where = SourcePlace::Here());
void WriteRecord(int number, std::int32_t recordNumber, const void* source,
                 SourcePlace where = SourcePlace::Here());

// An open record file's records read from any thread, for as long as the file stays
// open: the descriptor and the record length are taken from the table once, on the
// calling thread, and nothing of the table is touched after that.
class RecordReadHandle {
 public:
  explicit RecordReadHandle(int number, SourcePlace where = SourcePlace::Here());
  // ReadRecords' bytes (recordNumber from 1): 0, or the errno of the failed read.
  int Read(std::int32_t recordNumber, int count, void* destination) const;
  // The stop ReadRecords gives for a read that failed with error.
  [[noreturn]] void Fail(int error, SourcePlace where = SourcePlace::Here()) const;
  // A descriptor of the file of its own, for a reader that keeps out of the table;
  // invalid when the system refuses one.
  Fd Duplicate() const;
  // The file's size as the table knows it (Fd::ReadAt's knownEnd).
  std::int64_t KnownSize() const;

 private:
  const OpenFile* entry_;
};

}  // namespace heraldn
