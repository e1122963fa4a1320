// A file replaced whole: written under a temporary name beside its target and
// renamed over it once complete, so a reader sees the old file or the new one, never
// half of either. Nothing replaces the target before Commit(); an uncommitted one
// (a stop on the way) removes its temporary file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/access/file_names.h"
#include "support/os/fd.h"
#include "support/os/gathered_writes.h"
#include "support/report/source_place.h"

namespace heraldn {

class ReplacementFile {
 public:
  // The temporary file is temporaryName in the target's directory. A directory in
  // the target's place: error 75. A stale temporary file (in any letter case) is
  // removed, then the new one is created exclusively, never through a link.
  ReplacementFile(const ResolvedName& target, std::string_view temporaryName,
                  SourcePlace where = SourcePlace::Here());
  // What the constructor refuses at the target itself, checked without creating
  // anything: a directory, a FIFO, device or socket, a link where none is followed, a
  // file this process may not write (error 75; a read-only mount: 70).
  static void CheckTarget(const ResolvedName& target, SourcePlace where = SourcePlace::Here());

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  void Write(std::string_view bytes, SourcePlace where = SourcePlace::Here());
  // The pieces' bytes one after the other, the same as one Write of them all.
  void Write(std::span<const std::string_view> pieces, SourcePlace where = SourcePlace::Here());
  // The bytes of the open file source from its current offset to its end, copied by
  // the kernel (copy_file_range) where the file systems let it, else read (a read that
  // fails names sourceName) and written.
  void CopyFrom(int source, const ResolvedName& sourceName,
                SourcePlace where = SourcePlace::Here());
  // Writes out what is gathered, so that the temporary file holds every byte so far.
  void WriteOut(SourcePlace where = SourcePlace::Here()) { WriteGathered(where); }
  // The temporary file open for reading, from its start: invalid when the open fails.
  Fd OpenTemporaryToRead() const;
  // The bytes its file system has free for this process; -1 when it will not tell.
  std::int64_t SpaceLeft() const;
  // Whether a temporary file of that name may have been left beside target by a
  // killed run: true unless the listing there shows no spelling of it at all.
  static bool MayBeLeftBehind(const ResolvedName& target, std::string_view name);
  // For a file that Flush or a durable Commit will force to disk: its data starts on
  // its way there as it is written.
  void WriteBackEarly() { gathered_.WriteBackEarly(); }
  // Writes out what is gathered and makes the temporary file's data durable.
  void Flush(SourcePlace where = SourcePlace::Here());

  enum class Durability {
    kRenameOnly,            // the next run makes it again, so a crash costs only this one
    kSyncFileAndDirectory,  // flushed before the rename, its directory after it
  };
  // Gives the new file the permissions and owner the replaced one had when checked,
  // and renames it over the target; the target keeps its spelling.
  void Commit(Durability durability, SourcePlace where = SourcePlace::Here());

  const ResolvedName& target() const { return target_; }
  const ResolvedName& temporary() const { return temporary_; }

 private:
  // CheckTarget's checks; gives what stat told of the target, a regular file, if any.
  static std::optional<struct stat> CheckedTarget(const ResolvedName& target, SourcePlace where);
  void WriteGathered(SourcePlace where);
  void KeepOwner(const struct stat& old);
  Fd CreateTemporary() const;

  ResolvedName target_;
  ResolvedName temporary_;
  std::optional<struct stat> replaced_;  // the target's status when checked
  Fd fd_;
  GatheredWrites gathered_;
  std::int64_t size_ = 0;  // the bytes written or gathered so far
  bool created_ = false;
  bool flushed_ = false;
  bool committed_ = false;
};

}  // namespace heraldn
