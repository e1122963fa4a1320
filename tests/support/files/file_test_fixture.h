// The board fixture for the tests of the file units: the board as the current
// directory, all lines of a file, and a call run as an ordinary user.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn::testing {

class FilesTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }

  // Every line of the file, read while AtEndOfText says there is more; then checks
  // that one more read stops the run with error 62.
  std::vector<std::string> AllLines(const std::string& bytes) {
    WriteFile("lines.txt", bytes);
    std::vector<std::string> lines;
    OpenTextInput("lines.txt", 1);
    while (!AtEndOfText(1)) lines.push_back(ReadTextLine(1));
    EXPECT_TRUE(AtEndOfText(1));
    EXPECT_EQ(kInputPastEndOfFile, ErrorOf([] { ReadTextLine(1); }));
    CloseFile(1);
    return lines;
  }

  // Runs the call in a child process without root's right to write every file;
  // gives the error number it stopped with, 0 when it returned.
  int ErrorAsOrdinaryUser(const std::function<void()>& call) {
    chmod(board_.c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(250);
      int number = ErrorOf(call);
      CloseAllFilesAfterError();
      _exit(number);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// Sets or clears the immutable attribute; false when the file system refuses.
inline bool SetImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace heraldn::testing
