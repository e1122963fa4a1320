// The open-file table: the numbers 1 to 255 under which the stages open their files.
// Each entry owns its descriptor and the state of its kind (text input, record file,
// byte file); the units of those kinds share the table through this header.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/early_write_back.h"
#include "support/fd.h"
#include "support/file_names.h"
#include "support/source_place.h"

namespace heraldn {

inline constexpr int kMaxFileNumber = 255;

enum class FileKind { kNone, kTextInput, kRecord, kByte };

struct OpenFile {
  FileKind kind = FileKind::kNone;
  Fd fd;
  ResolvedName name;
  dev_t device = 0;
  ino_t inode = 0;
  // The size fstat told at the open, grown by the run's own writes: a short read
  // that reaches it has met the end of the file.
  std::int64_t knownSize = 0;
  // Record and byte files opened for reading only: the errno that refused writing.
  int refusedWriting = 0;
  int recordLength = 0;
  // Text input: the read buffer, the file offset of its first byte, the lines read
  // so far and where a Ctrl-Z ended the data (-1: not met).
  std::vector<char> buffer;
  std::size_t bufferStart = 0;
  std::size_t bufferEnd = 0;
  std::int64_t bufferOffset = 0;
  bool atEnd = false;
  int linesRead = 0;
  bool lastLineAscii = false;
  // Called just before the buffer is read into again.
  std::function<void()> beforeRefill;
  std::int64_t ctrlZOffset = -1;
  int ctrlZLine = 0;
  // Byte file: the write position (from 1). Byte and record files: the bytes not yet
  // written, which belong at pendingStart.
  std::int64_t position = 1;
  std::int64_t pendingStart = 1;
  std::string pending;
  // A file the run flushes: its data goes to the disk as it is written.
  EarlyWriteBack writeBack;
};

// The lowest number from 1 that no open file carries; none left: error 67.
int AvailableFileNumber(SourcePlace where = SourcePlace::Here());

// The entry of an open file of that kind; a number not open as that kind: error 5.
OpenFile& FileEntry(int number, FileKind kind, SourcePlace where);
// Fails unless the number can take a new file: outside 1..255 error 5, in use 55.
void ClaimFileNumber(int number, SourcePlace where);
// Error 55 when the file is open under some number already.
void RefuseIfOpen(const ResolvedName& name, SourcePlace where);
// Enters a freshly opened descriptor under the claimed number; a directory in the
// file's place: error 75. It keeps keptFlags of its status flags and loses O_NONBLOCK.
OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name, int keptFlags,
                       SourcePlace where);
// The same for a descriptor the run created itself: a regular file, never opened
// non-blocking, which fstat told of as info.
OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       const struct stat& info);
// The run wrote the file up to byte offset end.
void NoteWrittenUpTo(OpenFile& entry, std::int64_t end);
// Writes out the bytes gathered for the file.
void WritePending(OpenFile& entry, SourcePlace where);

// Writes out what is pending and closes; a number that is not open is ignored.
void CloseFile(int number, SourcePlace where = SourcePlace::Here());
void CloseAllFiles(SourcePlace where = SourcePlace::Here());
// For the error stop: closes every file, writing out what it can, and never throws.
void CloseAllFilesAfterError() noexcept;
// Writes out what is pending and makes the file's data durable (fsync).
void FlushFile(int number, SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
