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

// An open record file's records read through a descriptor of its own, outside the
// table: from any thread, and after the table's file is closed. The bytes are those
// ReadRecords gives; a failure is the caller's to handle.
class DetachedRecordFile {
 public:
  // Duplicates the descriptor of the table's file number, its pending writes out
  // first; Opened() is false where the system refuses a descriptor.
  explicit DetachedRecordFile(int number, SourcePlace where = SourcePlace::Here());
  // The same for a byte file written as records of recordLength bytes (the import
  // writes news.dat so): its size is not known, since it may still grow.
  DetachedRecordFile(int byteFileNumber, int recordLength, SourcePlace where = SourcePlace::Here());
  bool Opened() const { return fd_.get() >= 0; }
  // count records from recordNumber (from 1) on: 0, or the errno of the failed read.
  int Read(std::int32_t recordNumber, int count, void* destination) const;

 private:
  Fd fd_;
  int recordLength_ = 0;
  std::int64_t knownSize_ = 0;
};

// The size of the open record file as the table knows it.
std::int64_t RecordFileSize(int number, SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
