/*
 * Keeps the open files of the run in one static array indexed by file number, and carries out the
 * writing, flushing and closing that work on its entries. An opener claims a number, opens its
 * descriptor and enters it with RegisterFile; from then on FileEntry hands out the entry to calls
 * of the matching kind. Writes pass through WriteAt into the entry's gathered bytes, and
 * WritePending forces them out before a flush or a close. Closing resets the entry, which frees
 * the number.
 */
#include "support/files/file_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

#include "support/access/directory_listing.h"
#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/text_input_state.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

// Indexed by the file number itself, so slot 0 is never handed out. A slot is free exactly when
// its kind is kNone.
std::array<OpenFile, kMaxFileNumber + 1> table;

}  // namespace

OpenFile::OpenFile() = default;
OpenFile::OpenFile(OpenFile&&) noexcept = default;
OpenFile& OpenFile::operator=(OpenFile&&) noexcept = default;
OpenFile::~OpenFile() = default;

int AvailableFileNumber(SourcePlace where) {
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    if (table[number].kind == FileKind::kNone) return number;
  }
  ErrorStop(kTooManyFiles, {"", 0, 0, "all 255 file numbers are in use"}, where);
}

OpenFile& FileEntry(int number, FileKind kind, SourcePlace where) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind != kind) {
    ErrorStop(kIllegalFunctionCall, where);
  }
  return table[number];
}

void ClaimFileNumber(int number, SourcePlace where) {
  if (number < 1 || number > kMaxFileNumber) ErrorStop(kIllegalFunctionCall, where);
  if (table[number].kind != FileKind::kNone) ErrorStop(kFileAlreadyOpen, where);
}

void RefuseIfOpen(const ResolvedName& name, SourcePlace where) {
  // With no file open there is nothing to compare the file with.
  if (std::none_of(table.begin(), table.end(),
                   [](const OpenFile& entry) { return entry.kind != FileKind::kNone; })) {
    return;
  }
  struct stat info;
  // Files are compared by device and inode, so another path or a link to an open file is caught
  // too. A name that stat cannot reach matches nothing and passes; the open that follows has to
  // report it.
  if (stat(name.path.c_str(), &info) != 0) return;
  for (const OpenFile& entry : table) {
    if (entry.kind != FileKind::kNone && entry.device == info.st_dev &&
        entry.inode == info.st_ino) {
      FileStop(kFileAlreadyOpen, name, "the file is open in this run already", where);
    }
  }
}

OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       SourcePlace where) {
  struct stat info = RequireRegularFile(fd, name, where);
  return RegisterFile(number, kind, std::move(fd), name, info);
}

OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       const struct stat& info) {
  OpenFile& entry = table[number];
  // Starting from a fresh entry brings back the defaults, such as position 1 and no refused
  // writing, so nothing of the number's former file carries over.
  entry = OpenFile();
  entry.kind = kind;
  entry.fd = std::move(fd);
  entry.name = name;
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  entry.knownSize = info.st_size;
  return entry;
}

namespace {

// Where a write has gone, a short read now meets the end only past it.
void NoteWritten(OpenFile& entry) {
  // The size never shrinks here: in a file of 1000 bytes, writing up to 600 leaves 1000, while
  // writing up to 1200 raises it to 1200.
  entry.knownSize = std::max(entry.knownSize, entry.pending.WrittenUpTo());
}

}  // namespace

void WriteAt(OpenFile& entry, std::int64_t position, std::string_view bytes, SourcePlace where) {
  // The error is held back until NoteWritten has run, so that the known size also covers what
  // reached the file before the failure.
  int error = entry.pending.Add(entry.fd, position - 1, bytes);
  NoteWritten(entry);
  if (error != 0) FileErrorStop(error, FileAction::kWrite, entry.name, where);
}

void WritePending(OpenFile& entry, SourcePlace where) {
  int error = entry.pending.WriteOut(entry.fd);
  NoteWritten(entry);
  if (error != 0) FileErrorStop(error, FileAction::kWrite, entry.name, where);
}

void CloseFile(int number, SourcePlace where) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind == FileKind::kNone) return;
  OpenFile& entry = table[number];
  // A failure here stops before the entry is given up, so the number stays open. Past this point
  // the name and descriptor are moved out and the entry is reset first; a failing close then still
  // names its file but leaves the number free.
  WritePending(entry, where);
  ResolvedName name = entry.name;
  Fd fd = std::move(entry.fd);
  entry = OpenFile();
  int error = fd.Close();
  if (error != 0) FileErrorStop(error, FileAction::kWrite, name, where);
}

void CloseAllFiles(SourcePlace where) {
  // The first failure leaves the loop, with the higher numbers still open.
  for (int number = 1; number <= kMaxFileNumber; ++number) CloseFile(number, where);
}

// The run's end: past it the board may change in other hands, or the process may
// move on to another board, so the directory listings go too.
void CloseAllFilesAfterError() noexcept {
  StopListing();
  for (OpenFile& entry : table) {
    if (entry.kind == FileKind::kNone) continue;
    try {
      WritePending(entry, SourcePlace::Here());
    } catch (const RunError&) {
      // the run is stopping already; what could not be written stays unwritten
    }
    entry = OpenFile();  // the descriptor closes with its owner
  }
}

void FlushFile(int number, SourcePlace where) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind == FileKind::kNone) {
    ErrorStop(kIllegalFunctionCall, where);
  }
  OpenFile& entry = table[number];
  // The sync reaches only what the system has been given, so the gathered bytes must go out before
  // it.
  WritePending(entry, where);
  int error = SyncFd(entry.fd.get());
  if (error != 0) FileErrorStop(error, FileAction::kWrite, entry.name, where);
}

}  // namespace heraldn
