// The floor of one heraldn run: the file traffic a run cannot avoid, done on a copy
// of the board with fixed byte patterns in 128 KiB reads and writes, with nothing
// parsed or formatted. It reads heraldn.cfg and news.txt once, writes heraldn.dat's
// record and news.dat (3,274 bytes an item) once, reads news.dat back for each of the
// three bulletins, writes bulletins of the sizes given and, as every run ends, deletes
// both work files. With the maintenance's two sizes it first does that traffic as
// heraldn does it: a survey read and a second read of news.txt, the new news.txt and
// the News.old append, the intent file, their flushes and the rename.
//
// Usage: heraldn_floor ITEMS ANSI_BYTES ASCII_BYTES TEXT_BYTES [NEWS_BYTES ARCHIVE_BYTES]
// in the board's directory; ITEMS are the items news.dat holds after the maintenance.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long long kRecordBytes = 3274;
constexpr long long kSettingsBytes = 217;
constexpr std::size_t kBlockBytes = 128 * 1024;
// About the size of the intent a run writes beside a board without News.old.
constexpr long long kIntentBytes = 96;

char block[kBlockBytes];

[[noreturn]] void Fail(const char* what, const char* name) {
  std::fprintf(stderr, "heraldn_floor: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(1);
}

int Open(const char* name, int flags) {
  int fd = open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot open", name);
  return fd;
}

void Close(int fd, const char* name) {
  if (close(fd) != 0) Fail("cannot close", name);
}

void Flush(int fd, const char* name) {
  if (fsync(fd) != 0) Fail("cannot flush", name);
}

void FlushDirectory() {
  int fd = Open(".", O_RDONLY | O_DIRECTORY);
  Flush(fd, ".");
  Close(fd, ".");
}

void WriteBytes(int fd, long long bytes, const char* name) {
  while (bytes > 0) {
    std::size_t size =
        bytes < static_cast<long long>(kBlockBytes) ? static_cast<std::size_t>(bytes) : kBlockBytes;
    ssize_t written = write(fd, block, size);
    if (written <= 0) Fail("cannot write", name);
    bytes -= written;
  }
}

void ReadAll(int fd, const char* name) {
  for (;;) {
    ssize_t got = read(fd, block, kBlockBytes);
    if (got < 0) Fail("cannot read", name);
    if (got == 0) return;
  }
}

void ReadFile(const char* name) {
  int fd = Open(name, O_RDONLY);
  ReadAll(fd, name);
  Close(fd, name);
}

void WriteFile(const char* name, long long bytes) {
  int fd = Open(name, O_WRONLY | O_CREAT | O_TRUNC);
  WriteBytes(fd, bytes, name);
  Close(fd, name);
}

// The maintenance's traffic in heraldn's order: survey, intent, both files written
// while news.txt is read again, their flushes, the rename and the intent's removal.
void Maintenance(long long newsBytes, long long archiveBytes) {
  ReadFile("news.txt");
  const char* intentName = "heraldn-expiry.intent";
  int intent = Open(intentName, O_WRONLY | O_CREAT | O_TRUNC);
  WriteBytes(intent, kIntentBytes, intentName);
  Flush(intent, intentName);
  Close(intent, intentName);
  FlushDirectory();

  const char* keptName = "heraldn-expiry.news";
  int source = Open("news.txt", O_RDONLY);
  int archive = Open("News.old", O_WRONLY | O_CREAT | O_APPEND);
  int kept = Open(keptName, O_WRONLY | O_CREAT | O_EXCL);
  ReadAll(source, "news.txt");
  WriteBytes(archive, archiveBytes, "News.old");
  WriteBytes(kept, newsBytes, keptName);
  Flush(archive, "News.old");
  Close(archive, "News.old");
  Flush(kept, keptName);
  Close(source, "news.txt");
  FlushDirectory();
  Close(kept, keptName);
  if (rename(keptName, "news.txt") != 0) Fail("cannot rename", keptName);
  FlushDirectory();
  if (unlink(intentName) != 0) Fail("cannot delete", intentName);
  FlushDirectory();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr,
                 "usage: %s ITEMS ANSI_BYTES ASCII_BYTES TEXT_BYTES [NEWS_BYTES ARCHIVE_BYTES]\n",
                 argv[0]);
    return 2;
  }
  std::memset(block, 'n', sizeof block);
  long long items = std::atoll(argv[1]);
  ReadFile("heraldn.cfg");
  WriteFile("heraldn.dat", kSettingsBytes);
  if (argc == 7) Maintenance(std::atoll(argv[5]), std::atoll(argv[6]));
  ReadFile("news.txt");
  WriteFile("news.dat", items * kRecordBytes);
  const char* bulletins[] = {"BULLETIN.ANS", "BULLETIN.ASC", "BULLETIN.TXT"};
  for (int i = 0; i < 3; ++i) {
    ReadFile("news.dat");
    WriteFile(bulletins[i], std::atoll(argv[2 + i]));
  }
  const char* workFiles[] = {"news.dat", "heraldn.dat"};
  for (const char* workFile : workFiles) {
    if (unlink(workFile) != 0) Fail("cannot delete", workFile);
  }
  return 0;
}
