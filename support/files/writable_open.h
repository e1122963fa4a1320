// Opening a file that the run writes in place (record and byte files): created when
// missing, and opened for reading only when it refuses writing, the refusal kept for
// the first write, as the old file system did.
#pragma once

#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/os/fd.h"
#include "support/report/source_place.h"

namespace heraldn {

// flags: the access mode and any extra flags; O_CREAT is added. refused receives the
// errno that refused writing, or 0.
Fd OpenWritable(const ResolvedName& name, int flags, int& refused, SourcePlace where);

// Opens the file so under the number as a record or byte file (error 55 when the
// number or the file is in use), keeping a refusal of writing in its entry.
OpenFile& OpenInPlace(const ResolvedName& name, int number, FileKind kind, int flags,
                      SourcePlace where);

// Creates the run's own file exclusively, never through a link (a name there already:
// error 75), and keeps that descriptor open so under the number. A file that the
// umask leaves without its owner's access is opened as OpenInPlace would open it.
OpenFile& CreateInPlace(const ResolvedName& name, int number, FileKind kind, int flags,
                        SourcePlace where);

}  // namespace heraldn
