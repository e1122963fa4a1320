/* Preloaded into the built heraldn by the fault tests. It counts the calls that
 * heraldn makes to change files (opening for writing, writing, truncating, fsync,
 * rename, unlink; not the console on descriptors 0 to 2, and no call from another
 * library, such as faketime's own) and, as the environment asks:
 *
 *   FAULT_SHIM_KILL_BEFORE=N  SIGKILL just before the N-th such call,
 *   FAULT_SHIM_KILL_AFTER=N   SIGKILL just after it,
 *   FAULT_SHIM_FULL_AT=N      the disk is full from the N-th such call on: what
 *                             would take new room (creating a file, writing past
 *                             a file's end, growing it) fails with ENOSPC, a write
 *                             is cut at the file's end, and overwriting bytes a
 *                             file already holds and everything else still works,
 *   FAULT_SHIM_SHORT_WRITES=N each write takes at most N bytes and returns that
 *                             short count, as a write may on a signal or a pipe;
 *                             a program that does not loop loses the rest,
 *   FAULT_SHIM_FAIL_READ=name every read of the file of that base name fails with
 *                             EIO where it would return bytes, as over a bad
 *                             block; a read at or past the file's end still finds
 *                             the end. Reads are not counted calls,
 *   FAULT_SHIM_NO_COPY_RANGE=1 copy_file_range is refused (ENOSYS), as a system
 *                             without it refuses it,
 *   FAULT_SHIM_LOG=path       one line per counted call, for reading the points:
 *                             "number call file", the file by its base name (a
 *                             directory's fsync by the directory's), and after an
 *                             open " new" when it creates the file or " cut" when
 *                             it empties one; an open that leaves the file as it
 *                             was has neither.
 */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): asks glibc for RTLD_NEXT
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long killBefore, killAfter, fullAt, shortWrites;
static const char* failRead;
static long calls;
static int logFd = -1;
static int started;
static int inside; /* the shim's own calls are not counted */
static ElfW(Addr) programStart, programEnd;

/* The address range of the program itself: the first object loaded. */
static int FindProgram(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    ElfW(Addr) start = info->dlpi_addr + segment->p_vaddr;
    ElfW(Addr) end = start + segment->p_memsz;
    if (programStart == 0 || start < programStart) programStart = start;
    if (end > programEnd) programEnd = end;
  }
  return 1;
}

static long EnvNumber(const char* name) {
  const char* value = getenv(name);
  return value ? atol(value) : 0;
}

// The calls are counted in the order one thread makes them: a run under the shim
// keeps to one processor, where it makes its bulletins one after another.
__attribute__((constructor)) static void KeepToOneProcessor(void) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

static void Start(void) {
  if (started) return;
  started = 1;
  killBefore = EnvNumber("FAULT_SHIM_KILL_BEFORE");
  killAfter = EnvNumber("FAULT_SHIM_KILL_AFTER");
  fullAt = EnvNumber("FAULT_SHIM_FULL_AT");
  shortWrites = EnvNumber("FAULT_SHIM_SHORT_WRITES");
  failRead = getenv("FAULT_SHIM_FAIL_READ");
  dl_iterate_phdr(FindProgram, NULL);
  const char* log = getenv("FAULT_SHIM_LOG");
  if (log) {
    int (*realOpen)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
    inside = 1;
    logFd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    inside = 0;
  }
}

// NOLINTNEXTLINE(bugprone-macro-parentheses): name is a function name, also spelled out
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static void Note(const char* call, const char* what) {
  if (logFd < 0) return;
  char line[512];
  int n = snprintf(line, sizeof line, "%ld %s %s\n", calls, call, what);
  if (n > 0) REAL(write)(logFd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

/* The base name of the file open at fd (a directory's own), in path's storage. */
static const char* BaseName(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  path[n > 0 ? n : 0] = 0;
  const char* base = strrchr(path, '/');
  return base ? base + 1 : path;
}

static void NoteFd(const char* call, int fd) {
  if (logFd < 0) return;
  char path[400];
  Note(call, BaseName(fd, path, sizeof path));
}

/* Whether the call comes from the program, not from the shim or another library. */
static int ByProgram(void* caller) {
  Start();
  ElfW(Addr) from = (ElfW(Addr))caller;
  return !inside && from >= programStart && from < programEnd;
}

/* Before a call: true when it counts, made by the program and not by the shim. */
static int Enter(void* caller) {
  if (!ByProgram(caller)) return 0;
  ++calls;
  if (calls == killBefore) kill(getpid(), SIGKILL);
  return 1;
}

static void Leave(int counted) {
  if (counted && calls == killAfter) kill(getpid(), SIGKILL);
}

static int DiskFull(int counted) { return counted && fullAt > 0 && calls >= fullAt; }

static int Writing(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

#define CALLER __builtin_return_address(0)

static int OpenCommon(void* caller, const char* call, int dirfd, const char* path, int flags,
                      mode_t mode) {
  int counted = Writing(flags) ? Enter(caller) : 0;
  if (counted) {
    struct stat info;
    int exists = fstatat(dirfd, path, &info, 0) == 0;
    int creates = (flags & O_CREAT) && !exists;
    int cuts = (flags & O_TRUNC) && exists && info.st_size > 0;
    const char* effect = creates ? " new" : "";
    if (cuts) effect = " cut";
    char what[400];
    snprintf(what, sizeof what, "%s%s", strrchr(path, '/') ? strrchr(path, '/') + 1 : path, effect);
    Note(call, what);
    if (creates && DiskFull(counted)) {
      errno = ENOSPC;
      Leave(counted);
      return -1;
    }
  }
  int fd = REAL(openat)(dirfd, path, flags, mode);
  int saved = errno;
  Leave(counted);
  errno = saved;
  return fd;
}

static mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon(CALLER, "open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon(CALLER, "open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenCommon(CALLER, "openat", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return OpenCommon(CALLER, "creat", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

/* How many of count bytes at offset a full disk lets through: those over bytes
 * the file already holds. */
static size_t RoomFor(int fd, off_t offset, size_t count) {
  struct stat info;
  if (fstat(fd, &info) != 0 || offset >= info.st_size) return 0;
  off_t room = info.st_size - offset;
  return (off_t)count < room ? count : (size_t)room;
}

/* How many of count bytes at offset at of fd a counted write takes: a full disk cuts
 * it at the file's end, the short-write setting to its size; 0 of some: ENOSPC. */
static size_t Taken(int counted, int fd, off_t at, size_t count) {
  if (DiskFull(counted) && count > 0) {
    count = RoomFor(fd, at, count);
    if (count == 0) errno = ENOSPC;
  }
  if (counted && shortWrites > 0 && count > (size_t)shortWrites) count = (size_t)shortWrites;
  return count;
}

/* Where a write at offset (or at the descriptor's own, unless positioned) lands. */
static off_t WriteOffset(int fd, off_t offset, int positioned) {
  off_t at = positioned ? offset : lseek(fd, 0, SEEK_CUR);
  if (fcntl(fd, F_GETFL) & O_APPEND) at = lseek(fd, 0, SEEK_END);
  return at;
}

static ssize_t WriteCommon(void* caller, const char* call, int fd, const void* data, size_t count,
                           off_t offset, int positioned) {
  int counted = fd > 2 ? Enter(caller) : 0;
  if (counted) NoteFd(call, fd);
  const size_t taken =
      Taken(counted, fd, DiskFull(counted) ? WriteOffset(fd, offset, positioned) : 0, count);
  if (taken == 0 && count > 0) {
    Leave(counted);
    return -1;
  }
  count = taken;
  ssize_t written =
      positioned ? REAL(pwrite)(fd, data, count, offset) : REAL(write)(fd, data, count);
  int saved = errno;
  Leave(counted);
  errno = saved;
  return written;
}

ssize_t write(int fd, const void* data, size_t count) {
  return WriteCommon(CALLER, "write", fd, data, count, 0, 0);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  return WriteCommon(CALLER, "pwrite", fd, data, count, offset, 1);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) {
  return WriteCommon(CALLER, "pwrite", fd, data, count, offset, 1);
}

ssize_t writev(int fd, const struct iovec* parts, int n) {
  if (fd <= 2 || n <= 0) return REAL(writev)(fd, parts, n);
  /* The run writes nothing this way; taken as the first part alone, which a
   * short write may cut further. */
  return WriteCommon(CALLER, "writev", fd, parts[0].iov_base, parts[0].iov_len, 0, 0);
}

/* Taken as the first part alone, a write cut short as the system may cut one,
 * which a full disk or the short-write setting cuts further. */
ssize_t pwritev(int fd, const struct iovec* parts, int n, off_t offset) {
  if (fd <= 2 || n <= 0) return REAL(pwritev)(fd, parts, n, offset);
  return WriteCommon(CALLER, "pwritev", fd, parts[0].iov_base, parts[0].iov_len, offset, 1);
}

ssize_t pwritev64(int fd, const struct iovec* parts, int n, off_t offset) {
  if (fd <= 2 || n <= 0) return REAL(pwritev64)(fd, parts, n, offset);
  return WriteCommon(CALLER, "pwritev", fd, parts[0].iov_base, parts[0].iov_len, offset, 1);
}

/* Whether the program's read at offset of fd (-1: the descriptor's own offset) meets
 * bytes of the file that FAULT_SHIM_FAIL_READ names. */
static int FailsRead(void* caller, int fd, off_t offset) {
  if (fd <= 2 || !ByProgram(caller) || failRead == NULL) return 0;
  char path[400];
  if (strcmp(BaseName(fd, path, sizeof path), failRead) != 0) return 0;
  if (offset < 0) offset = lseek(fd, 0, SEEK_CUR);
  struct stat info;
  return fstat(fd, &info) == 0 && offset < info.st_size;
}

ssize_t read(int fd, void* data, size_t count) {
  if (FailsRead(CALLER, fd, -1)) {
    errno = EIO;
    return -1;
  }
  return REAL(read)(fd, data, count);
}

static ssize_t PositionedRead(void* caller, int fd, void* data, size_t count, off_t offset) {
  if (FailsRead(caller, fd, offset)) {
    errno = EIO;
    return -1;
  }
  return REAL(pread)(fd, data, count, offset);
}

ssize_t pread(int fd, void* data, size_t count, off_t offset) {
  return PositionedRead(CALLER, fd, data, count, offset);
}

ssize_t pread64(int fd, void* data, size_t count, off_t offset) {
  return PositionedRead(CALLER, fd, data, count, offset);
}

/* A copy between files is the write of its bytes to out: counted as one, cut by a
 * full disk or the short-write setting. With FAULT_SHIM_NO_COPY_RANGE set it is
 * refused, as a kernel or file system without it refuses it. */
ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                        unsigned int flags) {
  if (getenv("FAULT_SHIM_NO_COPY_RANGE") != NULL) {
    errno = ENOSYS;
    return -1;
  }
  if (FailsRead(CALLER, in, inOffset != NULL ? *inOffset : -1)) {
    errno = EIO;
    return -1;
  }
  int counted = out > 2 ? Enter(CALLER) : 0;
  if (counted) NoteFd("copy_file_range", out);
  const off_t at = outOffset != NULL ? *outOffset : -1;
  const size_t taken =
      Taken(counted, out, DiskFull(counted) ? WriteOffset(out, at, outOffset != NULL) : 0, count);
  if (taken == 0 && count > 0) {
    Leave(counted);
    return -1;
  }
  ssize_t copied = REAL(copy_file_range)(in, inOffset, out, outOffset, taken, flags);
  int saved = errno;
  Leave(counted);
  errno = saved;
  return copied;
}

static int TruncateCommon(void* caller, int fd, off_t length) {
  int counted = Enter(caller);
  if (counted) NoteFd("ftruncate", fd);
  struct stat info;
  if (fstat(fd, &info) == 0 && length > info.st_size && DiskFull(counted)) {
    Leave(counted);
    errno = ENOSPC;
    return -1;
  }
  int result = REAL(ftruncate)(fd, length);
  int saved = errno;
  Leave(counted);
  errno = saved;
  return result;
}

int ftruncate(int fd, off_t length) { return TruncateCommon(CALLER, fd, length); }
int ftruncate64(int fd, off_t length) { return TruncateCommon(CALLER, fd, length); }

#define PASS_THROUGH(call, noteExpr, ...) \
  int counted = Enter(CALLER);            \
  if (counted) noteExpr;                  \
  int result = REAL(call)(__VA_ARGS__);   \
  int saved = errno;                      \
  Leave(counted);                         \
  errno = saved;                          \
  return result;

int fsync(int fd) { PASS_THROUGH(fsync, NoteFd("fsync", fd), fd) }
int fdatasync(int fd) { PASS_THROUGH(fdatasync, NoteFd("fdatasync", fd), fd) }
int rename(const char* from, const char* to) { PASS_THROUGH(rename, Note("rename", to), from, to) }
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  PASS_THROUGH(renameat, Note("renameat", to), fromDir, from, toDir, to)
}
int unlink(const char* path) { PASS_THROUGH(unlink, Note("unlink", path), path) }
int unlinkat(int dirfd, const char* path, int flags) {
  PASS_THROUGH(unlinkat, Note("unlinkat", path), dirfd, path, flags)
}
