// The open-file table and its three kinds of files: text input read line by line,
// files of fixed-length records, and files written by byte position. Files carry
// the numbers 1 to 255; every failure stops the run with the error of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "support/text.h"

namespace heraldn {

inline constexpr int kMaxFileNumber = 255;
inline constexpr char kCtrlZ = 26;

// The lowest number from 1 that no open file carries; none left: error 67.
int AvailableFileNumber();

// A regular file of that name exists (directories do not count; a missing directory
// on the path gives false).
bool FileExists(std::string_view name);
// No such file: error 53; refused: 75 (read-only mount: 70); open in this run: 55.
void DeleteFile(std::string_view name);

// Reading lines: CR ends a line and an LF right after it belongs to the line end;
// an LF is an ordinary character, and so is a CR directly after one; NUL bytes are
// dropped; the first Ctrl-Z ends the data like the physical end. A line over 32767
// bytes: error 5.
void OpenTextInput(std::string_view name, int number);
Text ReadTextLine(int number);  // no data left: error 62
// The same into line, whose storage is reused from line to line.
void ReadTextLineInto(int number, Text& line);
bool AtEndOfText(int number);

// Records of recordLength bytes, counted from 1; a missing file is created, a read-
// only one is opened for reading only. Bytes beyond the end read as zeros.
void OpenRecordFile(std::string_view name, int number, int recordLength);
void ReadRecord(int number, std::int32_t recordNumber, void* destination);
void WriteRecord(int number, std::int32_t recordNumber, const void* source);

// The position (from 1) at which appended bytes begin: that of a Ctrl-Z among the
// last 128 bytes, else the length plus 1. A missing file is created empty.
std::int64_t AppendPosition(std::string_view name);
// Writing by byte position, from position 1; a missing file is created, an
// existing one never shortened.
void OpenByteFile(std::string_view name, int number);
void SetPosition(int number, std::int64_t position);
void WriteBytes(int number, std::string_view text);

// Writes out what is pending and closes; a number that is not open is ignored.
void CloseFile(int number);
void CloseAllFiles();
// For the error stop: closes every file, writing out what it can, and never throws.
void CloseAllFilesAfterError() noexcept;

// Writes out what is pending and makes the file's data durable (fsync).
void FlushFile(int number);
// Renames a file over another; both names follow the file-name rule.
void RenameFile(std::string_view from, std::string_view to);
// Makes the directory entries of the directory holding name durable.
void SyncDirectoryOf(std::string_view name);

// Maps errno after a failed call to the error number of the run.
enum class FileAction { kOpen, kCreate, kRead, kWrite, kDelete };
int ErrorFromErrno(int error, FileAction action);
[[noreturn]] void FileErrorStop(int error, FileAction action, const char* file = __builtin_FILE(),
                                int line = __builtin_LINE());

// The bytes of a file from position (from 1) to its end; none from beyond the end.
// A missing file: error 53.
Text ReadFileBytes(std::string_view name, std::int64_t position);
// Cuts a file back to length bytes (a shorter file stays as it is) and makes that
// durable; only undoing an unfinished append does this.
void CutFile(std::string_view name, std::int64_t length);
// Which file a name reaches now: its device and inode, or exists false.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
FileIdentity IdentityOf(std::string_view name);

// For tests: each read() of a text input asks for at most the size the function
// gives (0 or more than the buffer: the whole buffer), so that lines meet the
// buffer's edges anywhere. An empty function lifts the limit.
void LimitTextReadsForTest(std::function<std::size_t()> nextReadSize);

}  // namespace heraldn
