/*
 * Tracks which file is open under which number and writes gathered bytes out before a file is
 * flushed or closed. A number is claimed, the file opened, and its descriptor then registered
 * together with the device and inode by which RefuseIfOpen knows it again. The close after an
 * error also tries to write what is pending, but swallows the failure so that the remaining files
 * are still closed.
 */
#include "support/file_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "support/directory_listing.h"
#include "support/open_policy.h"
#include "support/os_error.h"
#include "support/run_error.h"

namespace heraldn {

namespace {

// Indexed by the file number itself, hence one entry more than kMaxFileNumber; the search for a
// free number starts at 1 and leaves slot 0 alone.
std::array<OpenFile, kMaxFileNumber + 1> table;

}  // namespace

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
  // stat follows links and the comparison is by device and inode, so an open file is recognised
  // under a second name too. A name that leads to no file passes.
  if (stat(name.path.c_str(), &info) != 0) return;
  for (const OpenFile& entry : table) {
    if (entry.kind != FileKind::kNone && entry.device == info.st_dev &&
        entry.inode == info.st_ino) {
      FileStop(kFileAlreadyOpen, name, "the file is open in this run already", where);
    }
  }
}

OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name, int keptFlags,
                       SourcePlace where) {
  struct stat info = RequireRegularFile(fd, name, keptFlags, where);
  return RegisterFile(number, kind, std::move(fd), name, info);
}

OpenFile& RegisterFile(int number, FileKind kind, Fd fd, const ResolvedName& name,
                       const struct stat& info) {
  OpenFile& entry = table[number];
  entry = OpenFile();
  entry.kind = kind;
  entry.fd = std::move(fd);
  entry.name = name;
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  entry.knownSize = info.st_size;
  return entry;
}

void WritePending(OpenFile& entry, SourcePlace where) {
  if (entry.pending.empty()) return;
  // pendingStart counts from 1 and file offsets from 0: with pendingStart 11 and 5 bytes, offsets
  // 10 to 14 are written and 15 is noted as the end.
  int error =
      entry.fd.WriteAllAt(entry.pendingStart - 1, entry.pending.data(), entry.pending.size());
  if (error != 0) FileErrorStop(error, FileAction::kWrite, entry.name, where);
  NoteWrittenUpTo(entry, entry.pendingStart - 1 + static_cast<std::int64_t>(entry.pending.size()));
  entry.pending.clear();
}

void NoteWrittenUpTo(OpenFile& entry, std::int64_t end) {
  // A write inside the file must not shrink the known size: at 500, a write ending at 200 leaves
  // 500.
  entry.knownSize = std::max(entry.knownSize, end);
  entry.writeBack.Written(entry.fd, end);
}

void CloseFile(int number, SourcePlace where) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind == FileKind::kNone) return;
  OpenFile& entry = table[number];
  WritePending(entry, where);
  // Name and descriptor are taken out before the entry is reset, so the number is free even if the
  // close fails, and the error can still name the file.
  ResolvedName name = entry.name;
  Fd fd = std::move(entry.fd);
  entry = OpenFile();
  int error = fd.Close();
  if (error != 0) FileErrorStop(error, FileAction::kWrite, name, where);
}

void CloseAllFiles(SourcePlace where) {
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
  WritePending(entry, where);
  // fsync answers EINVAL for a descriptor that does not support syncing, which is not counted as a
  // failed write.
  if (fsync(entry.fd.get()) != 0 && errno != EINVAL) {
    FileErrorStop(errno, FileAction::kWrite, entry.name, where);
  }
}

}  // namespace heraldn
