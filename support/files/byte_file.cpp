/*
 * Opens, positions and writes files by byte position, and works out where appended bytes should
 * begin. The calls that take a file number look up the entry in the shared open-file table through
 * FileEntry, so a number open as another kind is refused. SetPosition only moves the entry's
 * position; WriteBytes hands the text to WriteAt, which may gather it, and then advances that
 * position. AppendPosition works on a name alone, with a descriptor of its own, and leaves the
 * table untouched.
 */
#include "support/files/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/files/writable_open.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr std::int64_t kAppendSearchLength = 128;

}  // namespace

void OpenByteFile(std::string_view name, int number, SourcePlace where) {
  OpenByteFile(ResolveName(name, where), number, where);
}

void OpenByteFile(const ResolvedName& name, int number, SourcePlace where) {
  OpenInPlace(name, number, FileKind::kByte, O_WRONLY, where);
}

void CreateByteFile(std::string_view name, int number, SourcePlace where) {
  CreateInPlace(ResolveName(name, where), number, FileKind::kByte, O_WRONLY, where);
}

void SetPosition(int number, std::int64_t position, SourcePlace where) {
  OpenFile& entry = FileEntry(number, FileKind::kByte, where);
  if (position < 1) ErrorStop(kBadRecordNumber, where);
  // The gathered bytes count from 0 and positions from 1, hence the minus 1. A position that
  // continues the gathered run keeps it growing; any other has it written out first. If that write
  // fails, the old position stays.
  if (!entry.pending.Follows(position - 1)) WritePending(entry, where);
  entry.position = position;
}

void WriteBytes(int number, std::string_view text, SourcePlace where) {
  OpenFile& entry = FileEntry(number, FileKind::kByte, where);
  if (text.empty()) return;
  if (entry.refusedWriting != 0) {
    FileErrorStop(entry.refusedWriting, FileAction::kWrite, entry.name, where);
  }
  // A failed write leaves through the error stop, so the position moves only past text that was
  // accepted.
  WriteAt(entry, entry.position, text, where);
  entry.position += static_cast<std::int64_t>(text.size());
}

void WriteBackEarly(int number, SourcePlace where) {
  FileEntry(number, FileKind::kByte, where).pending.WriteBackEarly();
}

std::int64_t BytesInFile(int number, SourcePlace where) {
  return FileEntry(number, FileKind::kByte, where).pending.WrittenUpTo();
}

std::int64_t AppendPosition(std::string_view name, SourcePlace where) {
  return AppendPosition(ResolveName(name, where), where);
}

std::int64_t AppendPosition(const ResolvedName& name, SourcePlace where) {
  int refused = 0;
  // This open creates a missing file and finds out whether writing is refused; its descriptor
  // cannot read, so the next open replaces it.
  Fd fd = OpenWritable(name, O_WRONLY | O_APPEND, refused, where);
  if (refused != 0) FileErrorStop(refused, FileAction::kWrite, name, where);
  fd = Fd(open(name.path.c_str(), O_RDONLY | OpenFlagsFor(name)));
  if (!fd) FileErrorStop(errno, FileAction::kOpen, name, where);
  struct stat info = RequireRegularFile(fd, name, where);
  std::int64_t length = info.st_size;
  std::int64_t searched = length < kAppendSearchLength ? length : kAppendSearchLength;
  char tail[kAppendSearchLength];
  // With 200 bytes, 128 are read from offset 72; a Ctrl-Z at index 5 gives position 78, so the
  // first appended byte overwrites it. An empty file reads nothing and gives 1.
  ssize_t got = fd.ReadAt(length - searched, tail, static_cast<std::size_t>(searched));
  // A tail that cannot be read is not one without a Ctrl-Z: appending after it could
  // hide the items behind a Ctrl-Z the tail holds.
  if (got < 0) FileErrorStop(static_cast<int>(-got), FileAction::kRead, name, where);
  for (ssize_t i = 0; i < got; ++i) {
    if (tail[i] == kCtrlZ) return length - searched + i + 1;
  }
  return length + 1;
}

}  // namespace heraldn
