// The run's own files created exclusively and kept open: what stands at the name
// already is never written through, and a new file the umask leaves unwritable
// refuses its first write as any read-only file would.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/files/byte_file.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/report/run_error.h"
#include "tests/error_of.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using testing::ErrorOf;
using testing::FilesTest;

// Creates own.dat under number 1 and writes "abcd" to it, as a record or byte file.
struct CreatedKind {
  const char* name;
  std::function<void()> createAndWrite;
};

const CreatedKind kKinds[] = {
    {"record file",
     [] {
       CreateRecordFile("own.dat", 1, 4);
       WriteRecord(1, 1, "abcd");
     }},
    {"byte file",
     [] {
       CreateByteFile("own.dat", 1);
       WriteBytes(1, "abcd");
     }},
};

TEST_F(FilesTest, ACreatedOwnFileHoldsWhatWasWritten) {
  for (const CreatedKind& kind : kKinds) {
    kind.createAndWrite();
    CloseAllFiles();
    EXPECT_EQ("abcd", ReadFile("own.dat")) << kind.name;
    unlink("own.dat");
  }
}

// Whatever stands at the name: error 75, and nothing written anywhere.
TEST_F(FilesTest, ACreateMeetingANameThereWritesNothing) {
  struct Standing {
    const char* what;
    std::function<void()> plant;
  };
  const Standing standing[] = {
      {"a file", [this] { WriteFile("own.dat", "old"); }},
      {"a link to a file", [] { symlink("target.txt", "own.dat"); }},
      {"a dangling link", [] { symlink("missing.txt", "own.dat"); }},
  };
  for (const CreatedKind& kind : kKinds) {
    for (const Standing& planted : standing) {
      WriteFile("target.txt", "target");
      planted.plant();
      EXPECT_EQ(kPathFileAccessError, ErrorOf(kind.createAndWrite)) << kind.name << planted.what;
      CloseAllFilesAfterError();
      EXPECT_EQ("target", ReadFile("target.txt")) << kind.name << planted.what;
      EXPECT_FALSE(Exists("missing.txt")) << kind.name << planted.what;
      unlink("own.dat");
    }
  }
}

TEST_F(FilesTest, ACreatedFileTheUmaskLeavesReadOnlyRefusesWriting) {
  for (const CreatedKind& kind : kKinds) {
    EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([&kind] {
                umask(0222);
                kind.createAndWrite();
              }))
        << kind.name;
    EXPECT_EQ("", ReadFile("own.dat")) << kind.name;
    unlink("own.dat");
  }
}

}  // namespace
}  // namespace heraldn
