/*
 * Serves numbered files of three kinds, text read by lines, fixed-length records and positioned
 * bytes, from one shared table, beside operations that take a file's name instead of a number. An
 * open checks the number, opens the descriptor, refuses a directory and only then registers the
 * entry that later calls look up. Writes to record and byte files gather in the entry as one
 * contiguous stretch, which is written out when it grows large, when the next write goes
 * elsewhere, or at a flush or close. Failures leave through ErrorStop, which does not return, so a
 * descriptor not yet registered has to be closed first.
 */
#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/file_names.h"
#include "support/run_error.h"

namespace heraldn {

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
// A threshold, not a cap: the piece that reaches it is appended whole before the write, so the
// gathered bytes may exceed it.
constexpr std::size_t kWriteBufferSize = 1024 * 1024;
constexpr std::int64_t kAppendSearchLength = 128;
constexpr char kCR = 13;
constexpr char kLF = 10;

// The bytes that the line rule treats specially: CR, LF, NUL and Ctrl-Z.
constexpr std::array<bool, 256> MakeRunEnds() {
  std::array<bool, 256> ends{};
  for (char c : {kCR, kLF, '\0', kCtrlZ}) ends[static_cast<unsigned char>(c)] = true;
  return ends;
}
// Looked up with the byte as unsigned char, since a plain char may be negative and would index
// outside the table.
constexpr std::array<bool, 256> kEndsARun = MakeRunEnds();

enum class Kind { kNone, kTextInput, kRecord, kByte };

// The descriptor is a plain int here, so overwriting or resetting an entry does not close it;
// whoever does that must have dealt with fd first.
struct OpenFile {
  Kind kind = Kind::kNone;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  // Record and byte files opened for reading only: the errno that refused writing.
  int refusedWriting = 0;
  int recordLength = 0;
  // Text input.
  std::vector<char> buffer;
  std::size_t bufferStart = 0;
  std::size_t bufferEnd = 0;
  bool atEnd = false;
  // Byte file: the write position (from 1). Byte and record files: the bytes not yet
  // written, which belong at pendingStart.
  std::int64_t position = 1;
  // Counted from 1 like the positions callers use, so the file offset is pendingStart - 1. The
  // value means something only while pending holds bytes.
  std::int64_t pendingStart = 1;
  std::string pending;
};

std::array<OpenFile, kMaxFileNumber + 1> table;

std::function<std::size_t()> textReadLimit;

OpenFile& Entry(int number, const char* file, int line) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind == Kind::kNone) {
    ErrorStop(kIllegalFunctionCall, file, line);
  }
  return table[number];
}

// A macro, so that the file and line are those of the function that uses it and not those of
// Entry.
#define ENTRY(number) Entry(number, __builtin_FILE(), __builtin_LINE())

void ClaimNumber(int number) {
  if (number < 1 || number > kMaxFileNumber) ErrorStop(kIllegalFunctionCall);
  if (table[number].kind != Kind::kNone) ErrorStop(kFileAlreadyOpen);
}

// Error 55 when the file is open under some number already.
void RefuseIfOpen(const std::string& path) {
  struct stat info;
  // Links are followed and files compared by device and inode, so another name for an open file is
  // caught as well. A name that leads to no file passes.
  if (stat(path.c_str(), &info) != 0) return;
  for (const OpenFile& entry : table) {
    if (entry.kind != Kind::kNone && entry.device == info.st_dev && entry.inode == info.st_ino) {
      ErrorStop(kFileAlreadyOpen);
    }
  }
}

// Takes over fd, closing it if fstat fails. The number must have passed ClaimNumber, because the
// old entry is overwritten without a look, and fields special to a kind can be set only after this
// call, which resets them all.
void Register(int number, Kind kind, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    FileErrorStop(error, FileAction::kOpen);
  }
  OpenFile& entry = table[number];
  entry = OpenFile();
  entry.kind = kind;
  entry.fd = fd;
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
}

// The errors after which opening for reading only is worth a try; any other error from the first
// open stops the run.
bool RefusesWriting(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens for reading and writing, creating a missing file; a file that refuses
// writing is opened for reading only and the refusal kept for the first write.
int OpenWritable(const ResolvedName& resolved, int flags, int& refused) {
  refused = 0;
  int fd = open(resolved.path.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  int error = errno;
  if (RefusesWriting(error)) {
    // Without O_CREAT, so a missing file in a directory that refuses new ones fails here too, and
    // the first error is the one reported.
    fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      refused = error;
      return fd;
    }
  }
  // With O_CREAT a missing file is no error in itself, so ENOENT together with an unfound
  // directory means the path is wrong.
  if (error == ENOENT && !resolved.directoryFound) ErrorStop(kPathNotFound);
  FileErrorStop(error, FileAction::kCreate);
}

void RefuseIfDirectory(int fd) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    ErrorStop(kPathFileAccessError);
  }
}

void WriteAll(int fd, std::int64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      FileErrorStop(errno, FileAction::kWrite);
    }
    // A write that takes nothing without an error would repeat forever, so it is treated as a full
    // disk.
    if (written == 0) ErrorStop(kDiskFull);
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
}

void WritePending(OpenFile& entry) {
  if (entry.pending.empty()) return;
  WriteAll(entry.fd, entry.pendingStart - 1, entry.pending.data(), entry.pending.size());
  // Reached only when everything was written; after a failure the bytes stay pending, and
  // CloseAllFilesAfterError tries them once more.
  entry.pending.clear();
}

// Fills the text input buffer when it is used up; false at the physical end.
bool FillBuffer(OpenFile& entry) {
  // Refills only once every byte is taken, because a read overwrites the buffer from its start.
  if (entry.bufferStart < entry.bufferEnd) return true;
  if (entry.buffer.empty()) entry.buffer.resize(kReadBufferSize);
  std::size_t size = entry.buffer.size();
  if (textReadLimit) {
    std::size_t limit = textReadLimit();
    // The limit can only shorten a read; 0 means no limit, since a read of size 0 would look like
    // the end of the file.
    if (limit > 0 && limit < size) size = limit;
  }
  for (;;) {
    ssize_t got = read(entry.fd, entry.buffer.data(), size);
    if (got < 0) {
      if (errno == EINTR) continue;
      FileErrorStop(errno, FileAction::kRead);
    }
    entry.bufferStart = 0;
    entry.bufferEnd = static_cast<std::size_t>(got);
    return got > 0;
  }
}

// The next byte without taking it, or -1 at the end of the data (the physical end
// or a Ctrl-Z), which then stays the end until the file is closed.
int PeekByte(OpenFile& entry) {
  if (entry.atEnd) return -1;
  if (!FillBuffer(entry)) {
    entry.atEnd = true;
    return -1;
  }
  char byte = entry.buffer[entry.bufferStart];
  if (byte == kCtrlZ) {
    // The Ctrl-Z is not taken from the buffer; atEnd alone keeps later calls from going past it.
    entry.atEnd = true;
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

void CloseEntry(OpenFile& entry) {
  int fd = entry.fd;
  // The entry is emptied first, so the number is free again even when close reports an error.
  entry = OpenFile();
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) FileErrorStop(errno, FileAction::kWrite);
}

}  // namespace

// The same errno can mean different things by action: ENOENT gives kPathNotFound when creating,
// kFileNotFound when opening and kDeviceIoError when reading or writing. Deleting has its own
// short list, and whatever is not on it counts as file not found.
int ErrorFromErrno(int error, FileAction action) {
  if (action == FileAction::kDelete) {
    if (error == EACCES || error == EPERM || error == EISDIR) return kPathFileAccessError;
    if (error == EROFS) return kPermissionDenied;
    return kFileNotFound;
  }
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR: return kPathFileAccessError;
    case ENOENT:
    case ENOTDIR:
      if (action == FileAction::kCreate) return kPathNotFound;
      return action == FileAction::kOpen ? kFileNotFound : kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG: return kBadFileName;
    default: return kDeviceIoError;
  }
}

void FileErrorStop(int error, FileAction action, const char* file, int line) {
  ErrorStop(ErrorFromErrno(error, action), file, line);
}

// Nothing is reserved: two calls with no open between them return the same number.
int AvailableFileNumber() {
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    if (table[number].kind == Kind::kNone) return number;
  }
  ErrorStop(kTooManyFiles);
}

bool FileExists(std::string_view name) {
  ResolvedName resolved = ResolveName(name);
  struct stat info;
  // A directory or a device under that name counts as no file, while a link to a regular file
  // counts as one.
  return stat(resolved.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void DeleteFile(std::string_view name) {
  ResolvedName resolved = ResolveName(name);
  RefuseIfOpen(resolved.path);
  struct stat info;
  // lstat looks at the link itself, so a link whose target is gone can still be deleted, and a
  // link to a directory is not taken for a directory.
  if (lstat(resolved.path.c_str(), &info) != 0) ErrorStop(kFileNotFound);
  if (S_ISDIR(info.st_mode)) ErrorStop(kPathFileAccessError);
  // A file this user may not write is read-only, and a read-only file is not
  // deleted, even where the directory would let it go.
  if (faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0 && RefusesWriting(errno)) {
    FileErrorStop(errno, FileAction::kDelete);
  }
  if (unlink(resolved.path.c_str()) != 0) FileErrorStop(errno, FileAction::kDelete);
}

void OpenTextInput(std::string_view name, int number) {
  ResolvedName resolved = ResolveName(name);
  // Claimed before the open, so that a bad or used number stops the run with no descriptor left
  // open.
  ClaimNumber(number);
  int fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    // ENOTDIR: a name on the path is a file, so that directory is missing too.
    if ((error == ENOENT && !resolved.directoryFound) || error == ENOTDIR) ErrorStop(kPathNotFound);
    if (error == ENOENT) ErrorStop(kFileNotFound);
    FileErrorStop(error, FileAction::kOpen);
  }
  // Opening a directory for reading succeeds, so it has to be refused afterwards.
  RefuseIfDirectory(fd);
  Register(number, Kind::kTextInput, fd);
}

Text ReadTextLine(int number) {
  Text line;
  ReadTextLineInto(number, line);
  return line;
}

void ReadTextLineInto(int number, Text& line) {
  OpenFile& entry = ENTRY(number);
  // Only a read that starts at the end is an error; a last line without a CR is returned as it
  // stands.
  if (PeekByte(entry) < 0) ErrorStop(kInputPastEndOfFile);
  line.clear();
  bool afterLF = false;
  for (;;) {
    // Besides testing for the end, this refills the buffer when needed, so the pointers below are
    // taken only after it and the run is never empty for want of data.
    if (PeekByte(entry) < 0) break;
    // The run of ordinary bytes up to the next CR, LF, NUL or Ctrl-Z goes in at once.
    const char* begin = entry.buffer.data() + entry.bufferStart;
    const char* end = entry.buffer.data() + entry.bufferEnd;
    const char* at = begin;
    while (at < end && !kEndsARun[static_cast<unsigned char>(*at)]) ++at;
    if (at > begin) {
      line.append(begin, at);
      entry.bufferStart += static_cast<std::size_t>(at - begin);
      afterLF = false;
      if (line.size() > static_cast<std::size_t>(kMaxTextLength)) ErrorStop(kIllegalFunctionCall);
      continue;
    }
    int byte = PeekByte(entry);
    ++entry.bufferStart;
    // A CR ends the line and takes a directly following LF with it, even if that LF comes with the
    // next refill. A CR right after an LF is data: A LF CR B CR yields the one line A LF CR B.
    if (byte == kCR && !afterLF) {
      if (PeekByte(entry) == kLF) ++entry.bufferStart;
      break;
    }
    afterLF = byte == kLF;
    // NULs are dropped from the line, but one between LF and CR has already cleared afterLF, so
    // that CR ends the line.
    if (byte == 0) continue;
    line += static_cast<char>(byte);
    if (line.size() > static_cast<std::size_t>(kMaxTextLength)) ErrorStop(kIllegalFunctionCall);
  }
}

bool AtEndOfText(int number) { return PeekByte(ENTRY(number)) < 0; }

void OpenRecordFile(std::string_view name, int number, int recordLength) {
  if (recordLength < 1 || recordLength > kMaxTextLength) ErrorStop(kIllegalFunctionCall);
  ResolvedName resolved = ResolveName(name);
  // Both checks come before OpenWritable, which creates a missing file; a stop after it could
  // leave an empty file behind.
  ClaimNumber(number);
  RefuseIfOpen(resolved.path);
  int refused = 0;
  int fd = OpenWritable(resolved, O_RDWR, refused);
  RefuseIfDirectory(fd);
  Register(number, Kind::kRecord, fd);
  table[number].recordLength = recordLength;
  table[number].refusedWriting = refused;
}

void ReadRecord(int number, std::int32_t recordNumber, void* destination) {
  OpenFile& entry = ENTRY(number);
  if (entry.kind != Kind::kRecord) ErrorStop(kIllegalFunctionCall);
  if (recordNumber < 1) ErrorStop(kBadRecordNumber);
  // The record asked for may still be among the gathered bytes, and pread sees only what has been
  // written to the file.
  WritePending(entry);
  auto* bytes = static_cast<char*>(destination);
  std::size_t size = static_cast<std::size_t>(entry.recordLength);
  // Widened before multiplying: record 20000001 of length 128 starts at 2560000000, which does not
  // fit in 32 bits.
  off_t offset = static_cast<off_t>(recordNumber - 1) * entry.recordLength;
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(entry.fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      FileErrorStop(errno, FileAction::kRead);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // What the file does not hold reads as zeros: a record wholly past the end is all zeros, one cut
  // short is filled up. The destination must have room for recordLength bytes.
  std::memset(bytes + done, 0, size - done);
}

void WriteRecord(int number, std::int32_t recordNumber, const void* source) {
  OpenFile& entry = ENTRY(number);
  if (entry.kind != Kind::kRecord) ErrorStop(kIllegalFunctionCall);
  if (recordNumber < 1) ErrorStop(kBadRecordNumber);
  if (entry.refusedWriting != 0) FileErrorStop(entry.refusedWriting, FileAction::kWrite);
  // Records written one after another are gathered into large writes; any other
  // record, a read, a flush or the close writes out what is gathered first.
  std::int64_t position = static_cast<std::int64_t>(recordNumber - 1) * entry.recordLength + 1;
  // With length 128 and records 1 and 2 gathered from position 1, the next free position is 257,
  // which is where record 3 starts, so it joins them. Record 5, at 513, forces a write first.
  if (position != entry.pendingStart + static_cast<std::int64_t>(entry.pending.size())) {
    WritePending(entry);
  }
  if (entry.pending.empty()) entry.pendingStart = position;
  entry.pending.append(static_cast<const char*>(source),
                       static_cast<std::size_t>(entry.recordLength));
  if (entry.pending.size() >= kWriteBufferSize) WritePending(entry);
}

std::int64_t AppendPosition(std::string_view name) {
  ResolvedName resolved = ResolveName(name);
  int refused = 0;
  // Nothing is written through this descriptor; the open creates a missing file and shows at once
  // whether the file may be written.
  int fd = OpenWritable(resolved, O_WRONLY | O_APPEND, refused);
  if (refused != 0) {
    close(fd);
    FileErrorStop(refused, FileAction::kWrite);
  }
  close(fd);
  fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FileErrorStop(errno, FileAction::kOpen);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    FileErrorStop(error, FileAction::kRead);
  }
  std::int64_t length = info.st_size;
  std::int64_t searched = length < kAppendSearchLength ? length : kAppendSearchLength;
  char tail[kAppendSearchLength];
  std::int64_t got = 0;
  while (got < searched) {
    ssize_t n = pread(fd, tail + got, static_cast<std::size_t>(searched - got),
                      static_cast<off_t>(length - searched + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  for (std::int64_t i = 0; i < got; ++i) {
    // Returns the position of the first Ctrl-Z found, so that appended data overwrites it. For a
    // file of 300 bytes the tail starts at offset 172, and a Ctrl-Z at tail index 10 gives
    // position 183; with none in the last 128 bytes the answer is 301.
    if (tail[i] == kCtrlZ) return length - searched + i + 1;
  }
  return length + 1;
}

void OpenByteFile(std::string_view name, int number) {
  ResolvedName resolved = ResolveName(name);
  ClaimNumber(number);
  RefuseIfOpen(resolved.path);
  int refused = 0;
  int fd = OpenWritable(resolved, O_WRONLY, refused);
  RefuseIfDirectory(fd);
  Register(number, Kind::kByte, fd);
  table[number].refusedWriting = refused;
}

void SetPosition(int number, std::int64_t position) {
  OpenFile& entry = ENTRY(number);
  if (entry.kind != Kind::kByte) ErrorStop(kIllegalFunctionCall);
  if (position < 1) ErrorStop(kBadRecordNumber);
  // Pending bytes form one stretch, so a jump writes them out first. A position right behind them,
  // such as 16 after 5 bytes from 11, lets the gathering go on.
  if (position != entry.pendingStart + static_cast<std::int64_t>(entry.pending.size())) {
    WritePending(entry);
  }
  entry.position = position;
}

void WriteBytes(int number, std::string_view text) {
  OpenFile& entry = ENTRY(number);
  if (entry.kind != Kind::kByte) ErrorStop(kIllegalFunctionCall);
  // Comes before the check for refused writing, so writing an empty text to a read-only file is no
  // error.
  if (text.empty()) return;
  if (entry.refusedWriting != 0) FileErrorStop(entry.refusedWriting, FileAction::kWrite);
  if (entry.pending.empty()) entry.pendingStart = entry.position;
  entry.pending.append(text);
  entry.position += static_cast<std::int64_t>(text.size());
  if (entry.pending.size() >= kWriteBufferSize) WritePending(entry);
}

void CloseFile(int number) {
  if (number < 1 || number > kMaxFileNumber || table[number].kind == Kind::kNone) return;
  OpenFile& entry = table[number];
  // If this write stops the run, the entry is still registered, and CloseAllFilesAfterError can
  // close its descriptor.
  WritePending(entry);
  CloseEntry(entry);
}

void CloseAllFiles() {
  for (int number = 1; number <= kMaxFileNumber; ++number) CloseFile(number);
}

void CloseAllFilesAfterError() noexcept {
  for (OpenFile& entry : table) {
    if (entry.kind == Kind::kNone) continue;
    try {
      WritePending(entry);
    } catch (const RunError&) {
      // the run is stopping already; what could not be written stays unwritten
    }
    if (entry.fd >= 0) close(entry.fd);
    entry = OpenFile();
  }
}

void FlushFile(int number) {
  OpenFile& entry = ENTRY(number);
  // fsync covers only what the system has already been given, so the gathered bytes must go out
  // first.
  WritePending(entry);
  if (fsync(entry.fd) != 0 && errno != EINVAL) FileErrorStop(errno, FileAction::kWrite);
}

void RenameFile(std::string_view from, std::string_view to) {
  ResolvedName source = ResolveName(from);
  ResolvedName target = ResolveName(to);
  // An existing target is replaced in one step, so its name refers to either the old file or the
  // new one throughout.
  if (rename(source.path.c_str(), target.path.c_str()) != 0) {
    FileErrorStop(errno, FileAction::kCreate);
  }
}

// Syncing a file does not by itself make its directory entry durable; after a rename or a creation
// the directory needs its own fsync.
void SyncDirectoryOf(std::string_view name) {
  ResolvedName resolved = ResolveName(name);
  std::string directory = resolved.path;
  std::size_t slash = directory.rfind('/');
  // The name a/b gives a, /b gives the root, and a bare b gives the current directory.
  directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : directory.substr(0, slash));
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FileErrorStop(errno, FileAction::kOpen);
  if (fsync(fd) != 0 && errno != EINVAL) {
    int error = errno;
    close(fd);
    FileErrorStop(error, FileAction::kWrite);
  }
  close(fd);
}

// Reads through a descriptor of its own up to the end of the file, so bytes still pending under an
// open number are not seen. A position past the end gives an empty result.
Text ReadFileBytes(std::string_view name, std::int64_t position) {
  if (position < 1) ErrorStop(kBadRecordNumber);
  ResolvedName resolved = ResolveName(name);
  int fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) ErrorStop(kFileNotFound);
    FileErrorStop(error, FileAction::kOpen);
  }
  RefuseIfDirectory(fd);
  Text bytes;
  char chunk[4096];
  off_t offset = static_cast<off_t>(position - 1);
  for (;;) {
    ssize_t got = pread(fd, chunk, sizeof chunk, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      FileErrorStop(error, FileAction::kRead);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
  close(fd);
  return bytes;
}

void CutFile(std::string_view name, std::int64_t length) {
  ResolvedName resolved = ResolveName(name);
  RefuseIfOpen(resolved.path);
  int fd = open(resolved.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) ErrorStop(kFileNotFound);
    FileErrorStop(error, FileAction::kWrite);
  }
  RefuseIfDirectory(fd);
  struct stat info;
  int error = 0;
  // The file is only ever shortened: with length 100, a file of 80 bytes keeps its 80. It is
  // synced either way, and the first error is held until the descriptor is closed.
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (info.st_size > length && ftruncate(fd, static_cast<off_t>(length)) != 0) {
    error = errno;
  } else if (fsync(fd) != 0 && errno != EINVAL) {
    error = errno;
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) FileErrorStop(error, FileAction::kWrite);
}

FileIdentity IdentityOf(std::string_view name) {
  ResolvedName resolved = ResolveName(name);
  FileIdentity identity;
  struct stat info;
  // When the name cannot be looked at, exists is left unset; otherwise links are followed, so two
  // names for one file give the same device and inode.
  if (stat(resolved.path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

// The function is asked before each refill, so a size of 1 puts CR and LF into separate reads. An
// empty function brings back full reads.
void LimitTextReadsForTest(std::function<std::size_t()> nextReadSize) {
  textReadLimit = std::move(nextReadSize);
}

}  // namespace heraldn
