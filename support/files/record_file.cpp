/*
 * Reads and writes fixed-length records by turning a record number into a byte position.
 * Table-based calls fetch the entry with FileEntry, take the record length stored there at the
 * open, and share its gathered writes: WriteRecord adds to them, and ReadRecords writes them out
 * before it reads. DetachedRecordFile copies what it needs from an entry once and then reads
 * without the table. Both ways of reading end in ReadRecordBytes, which fills whatever lies past
 * the end with zeros.
 */
#include "support/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/file_table.h"
#include "support/files/writable_open.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

void OpenRecordFile(std::string_view name, int number, int recordLength, SourcePlace where) {
  // Checked before the name is resolved, so a bad length is reported ahead of a bad name. The
  // overload below checks again for callers that come with a resolved name, before the open could
  // create a file.
  if (recordLength < 1 || recordLength > kMaxTextLength) ErrorStop(kIllegalFunctionCall, where);
  OpenRecordFile(ResolveName(name, where), number, recordLength, where);
}

void OpenRecordFile(const ResolvedName& name, int number, int recordLength, SourcePlace where) {
  if (recordLength < 1 || recordLength > kMaxTextLength) ErrorStop(kIllegalFunctionCall, where);
  OpenInPlace(name, number, FileKind::kRecord, O_RDWR, where).recordLength = recordLength;
}

void CreateRecordFile(std::string_view name, int number, int recordLength, SourcePlace where) {
  if (recordLength < 1 || recordLength > kMaxTextLength) ErrorStop(kIllegalFunctionCall, where);
  CreateInPlace(ResolveName(name, where), number, FileKind::kRecord, O_RDWR, where).recordLength =
      recordLength;
}

void ReadRecord(int number, std::int32_t recordNumber, void* destination, SourcePlace where) {
  ReadRecords(number, recordNumber, 1, destination, where);
}

namespace {

// count records from recordNumber on, zeros past the end: 0, or the read's errno.
int ReadRecordBytes(const Fd& fd, int recordLength, std::int64_t knownSize,
                    std::int32_t recordNumber, int count, void* destination) {
  auto* bytes = static_cast<char*>(destination);
  std::size_t size = static_cast<std::size_t>(recordLength) * static_cast<std::size_t>(count);
  // Record 3 of length 128 begins at position 257, which is offset 256. Reading two records asks
  // for 256 bytes; if the file ends at 300, 44 arrive and the other 212 are zeroed. The known size
  // lets a short read that reaches it count as the end of the file.
  ssize_t got = fd.ReadAt(RecordPosition(recordNumber, recordLength) - 1, bytes, size, knownSize);
  if (got < 0) return static_cast<int>(-got);
  std::memset(bytes + got, 0, size - static_cast<std::size_t>(got));
  return 0;
}

}  // namespace

void ReadRecords(int number, std::int32_t recordNumber, int count, void* destination,
                 SourcePlace where) {
  OpenFile& entry = FileEntry(number, FileKind::kRecord, where);
  if (recordNumber < 1) ErrorStop(kBadRecordNumber, where);
  if (count < 1) ErrorStop(kIllegalFunctionCall, where);
  // Without this, records still gathered would read as their old contents or as zeros. It also
  // brings knownSize up to date, so the entry's size must be taken after it.
  WritePending(entry, where);
  int error = ReadRecordBytes(entry.fd, entry.recordLength, entry.knownSize, recordNumber, count,
                              destination);
  if (error != 0) FileErrorStop(error, FileAction::kRead, entry.name, where);
}

namespace {

// A descriptor of the entry's file of its own, the entry's pending writes out first.
Fd DescriptorOf(OpenFile& entry, SourcePlace where) {
  WritePending(entry, where);
  // The duplicate stays open when the table closes its own descriptor. Where none can be had,
  // fcntl gives -1 and Opened() reports false.
  return Fd(fcntl(entry.fd.get(), F_DUPFD_CLOEXEC, 0));
}

// The entry's file opened again for reading, as one written only cannot be read
// through its own descriptor; invalid unless it is the same file.
Fd ReadingDescriptorOf(OpenFile& entry, SourcePlace where) {
  WritePending(entry, where);
  Fd fd(open(entry.name.path.c_str(), O_RDONLY | O_CLOEXEC | OpenFlagsFor(entry.name)));
  struct stat opened {};
  struct stat written {};
  // The path may lead to another file by now, so device and inode of both descriptors must agree
  // before the new one is used.
  if (!fd || fstat(fd.get(), &opened) != 0 || fstat(entry.fd.get(), &written) != 0 ||
      opened.st_dev != written.st_dev || opened.st_ino != written.st_ino) {
    return Fd();
  }
  return fd;
}

}  // namespace

DetachedRecordFile::DetachedRecordFile(int number, SourcePlace where) {
  OpenFile& entry = FileEntry(number, FileKind::kRecord, where);
  // Must come before the size is copied, since writing out the pending records can raise it. The
  // size is a snapshot: later growth through the table does not change it.
  fd_ = DescriptorOf(entry, where);
  recordLength_ = entry.recordLength;
  knownSize_ = entry.knownSize;
}

// The -1 stands for the unknown size, so no end of file is assumed from a figure that later writes
// would outdate.
DetachedRecordFile::DetachedRecordFile(int byteFileNumber, int recordLength, SourcePlace where)
    : fd_(ReadingDescriptorOf(FileEntry(byteFileNumber, FileKind::kByte, where), where)),
      recordLength_(recordLength),
      knownSize_(-1) {}

int DetachedRecordFile::Read(std::int32_t recordNumber, int count, void* destination) const {
  // Uses only the object's own members, never a table entry. The number and count are not checked
  // as in ReadRecords, so the caller must keep both at 1 or more.
  return ReadRecordBytes(fd_, recordLength_, knownSize_, recordNumber, count, destination);
}

std::int64_t RecordFileSize(int number, SourcePlace where) {
  // Counts bytes written out; records still gathered are not in it yet.
  return FileEntry(number, FileKind::kRecord, where).knownSize;
}

void WriteRecord(int number, std::int32_t recordNumber, const void* source, SourcePlace where) {
  OpenFile& entry = FileEntry(number, FileKind::kRecord, where);
  if (recordNumber < 1) ErrorStop(kBadRecordNumber, where);
  // The open went through for reading only and kept the errno, which is reported now that a write
  // is asked for; reads of the same file go on working.
  if (entry.refusedWriting != 0) {
    FileErrorStop(entry.refusedWriting, FileAction::kWrite, entry.name, where);
  }
  // Records written one after another are gathered into large writes; any other
  // record, a read, a flush or the close writes out what is gathered first.
  WriteAt(entry, RecordPosition(recordNumber, entry.recordLength),
          std::string_view(static_cast<const char*>(source),
                           static_cast<std::size_t>(entry.recordLength)),
          where);
}

}  // namespace heraldn
