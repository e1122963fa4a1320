// The open-file table: the numbers 1 to 255 under which the stages open their files.
// Each entry owns its descriptor, what every kind needs of it (name, identity,
// size) and the state of its kind: the text input's in a state of its own, the
// record and byte files' writes gathered for them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "support/access/file_names.h"
#include "support/os/fd.h"
#include "support/os/gathered_writes.h"
#include "support/report/source_place.h"

namespace heraldn {

inline constexpr int kMaxFileNumber = 255;

enum class FileKind { kNone, kTextInput, kRecord, kByte };

// What an open text input keeps between its lines (support/files/text_input_state.h).
struct TextInputState;

struct OpenFile {
  FileKind kind = FileKind::kNone;
  Fd fd;
  ResolvedName name;
  dev_t device = 0;
  ino_t inode = 0;
  // The size fstat told at the open, grown by the run's own writes: a short read
  // that reaches it has met the end of the file.
  std::int64_t knownSize = 0;
  // Record and byte files: the errno that refused writing when the file was opened
  // for reading only, and the bytes on their way to the file.
  int refusedWriting = 0;
  GatheredWrites pending;
  int recordLength = 0;                  // record files
  std::int64_t position = 1;             // byte files: where the next bytes go, from 1
  std::unique_ptr<TextInputState> text;  // text input

  // Out of line, where TextInputState is complete.
  OpenFile();
  OpenFile(OpenFile&&) noexcept;
  OpenFile& operator=(OpenFile&&) noexcept;
  ~OpenFile();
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
// file's place: error 75.
OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       SourcePlace where);
// The same for a descriptor the run created itself: a regular file, which fstat told
// of as info.
OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       const struct stat& info);
// Puts the bytes at the byte position (from 1) of a record or byte file, gathered
// with those before them where they follow.
void WriteAt(OpenFile& entry, std::int64_t position, std::string_view bytes, SourcePlace where);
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
