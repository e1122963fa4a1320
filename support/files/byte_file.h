// Files written by byte position, counted from 1: writing puts the bytes at the
// current position and advances it; an existing file is never shortened. And the
// append position, where bytes appended to a file begin.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/access/file_names.h"
#include "support/report/source_place.h"

namespace heraldn {

// A missing file is created (a directory of the path missing: error 76); a file that
// refuses writing is opened for reading only, and refuses the first write (75 or 70).
void OpenByteFile(std::string_view name, int number, SourcePlace where = SourcePlace::Here());
void OpenByteFile(const ResolvedName& name, int number, SourcePlace where = SourcePlace::Here());
// The run's own byte file, created exclusively and never through a link (a name there
// already: error 75).
void CreateByteFile(std::string_view name, int number, SourcePlace where = SourcePlace::Here());
// A position below 1: error 63.
void SetPosition(int number, std::int64_t position, SourcePlace where = SourcePlace::Here());
// Exactly the bytes of the text; an empty text writes nothing.
void WriteBytes(int number, std::string_view text, SourcePlace where = SourcePlace::Here());
// For a byte file that FlushFile will force to disk: its data starts on its way there
// as it is written.
void WriteBackEarly(int number, SourcePlace where = SourcePlace::Here());
// The bytes the file holds so far: those written and not still gathered.
std::int64_t BytesInFile(int number, SourcePlace where = SourcePlace::Here());

// The position (from 1) at which appended bytes begin: that of a Ctrl-Z among the
// last 128 bytes, else the length plus 1. A missing file is created empty; one that
// refuses writing: error 75 or 70.
std::int64_t AppendPosition(std::string_view name, SourcePlace where = SourcePlace::Here());
std::int64_t AppendPosition(const ResolvedName& name, SourcePlace where = SourcePlace::Here());

}  // namespace heraldn
