// Runs of the built heraldn under the fault shim (fault_shim.c): the shim's
// settings, its log of counted calls, and the board's files to compare afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/board_fixture.h"

namespace heraldn::testing {

inline constexpr int kKilled = 128 + 9;

using FileMap = std::map<std::string, std::string>;

class ShimFixture : public BoardFixture {
 protected:
  FileMap Files() const {
    FileMap files;
    for (const std::string& name : ListFiles()) files[name] = ReadFile(name);
    return files;
  }

  // Without settings the shim is not loaded at all; arguments are the program's.
  RunResult Run(const std::vector<std::string>& shimSettings = {},
                const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> environment =
        RunEnvironment(shimSettings.empty() ? "" : FAULT_SHIM_PATH);
    environment.insert(environment.end(), shimSettings.begin(), shimSettings.end());
    return RunHeraldn(environment, arguments);
  }

  // The counted calls of a run that ends normally, one "number call file" line each.
  std::vector<std::string> CallLog(const std::vector<std::string>& shimSettings = {},
                                   const std::vector<std::string>& arguments = {}) {
    std::string log = board_ + ".calls";
    std::vector<std::string> settings = shimSettings;
    settings.push_back("FAULT_SHIM_LOG=" + log);
    EXPECT_EQ(0, Run(settings, arguments).exitStatus);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    unlink(log.c_str());
    return lines;
  }
};

// The board moved onto a tmpfs of its own of size ("512k") while this lives, for a
// disk that really fills; the tmpfs is root's and open to root alone, as a tmpfs
// root is open to all by default and a board of root's must not be. Needs the right
// to mount: mounted() tells.
class TmpfsBoard {
 public:
  TmpfsBoard(std::string& board, const std::string& size)
      : board_(board), home_(board), disk_(board + "/disk") {
    if (mkdir(disk_.c_str(), 0755) != 0) return;
    const std::string options = "size=" + size + ",mode=0700";
    if (mount("heraldn-test", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      error_ = errno;
      return;
    }
    mounted_ = true;
    board_ = disk_;
  }
  ~TmpfsBoard() {
    if (!mounted_) return;
    if (umount2(disk_.c_str(), MNT_DETACH) != 0) ADD_FAILURE() << "umount " << disk_;
    board_ = home_;
  }
  TmpfsBoard(const TmpfsBoard&) = delete;
  TmpfsBoard& operator=(const TmpfsBoard&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount failed.
  std::string Refusal() const { return std::strerror(error_); }
  const std::string& disk() const { return disk_; }

 private:
  std::string& board_;
  std::string home_;
  std::string disk_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace heraldn::testing
