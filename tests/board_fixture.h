// A temporary board directory for tests that touch the disk, and running the built
// heraldn in it with its output redirected to a file.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace heraldn::testing {

class BoardFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Paths inside the board directory.
  std::string PathOf(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The names in the board directory, sorted.
  std::vector<std::string> ListFiles() const;

  // The in-process stages run with the board as the current directory.
  void EnterBoard();

  struct RunResult {
    int exitStatus = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
  };
  // Runs the built heraldn in the board directory, standard output and standard
  // error to files, standard input from /dev/null; extra environment as NAME=VALUE
  // entries, and the program's arguments.
  RunResult RunHeraldn(const std::vector<std::string>& environment = {},
                       const std::vector<std::string>& arguments = {}) const;
  // The same as the user and group id, without supplementary groups (-1: as is).
  RunResult RunHeraldnAs(int id, const std::vector<std::string>& environment = {},
                         const std::vector<std::string>& arguments = {}) const;

  std::string board_;
  // Runs without arguments also run --check and --preview on a copy of the board and
  // expect them to predict the run; off where the run's result depends on timing.
  bool predictRuns_ = true;

 private:
  RunResult RunIn(const std::string& directory, int id, const std::vector<std::string>& environment,
                  const std::vector<std::string>& arguments) const;
  std::string ReadFileIgnoringCase(const std::string& name) const;
  // Every entry under the board but directories, by its path there, and what tells one
  // version of it from the next.
  struct EntryVersion {
    unsigned long long inode = 0;
    long long size = 0;
    long long modified = 0;  // in nanoseconds
    bool operator==(const EntryVersion&) const = default;
  };
  std::map<std::string, EntryVersion> Entries() const;
  static void ExpectCheckNamesTheRunsFiles(const std::string& checkOutput,
                                           const std::map<std::string, EntryVersion>& before,
                                           const std::map<std::string, EntryVersion>& after);
  static std::string AnsiBulletinOf(const std::string& output);
  static bool HasFaults(const std::vector<std::string>& environment);
  static void CopyBoard(const std::string& from, const std::string& to);
  static void RemoveBoard(const std::string& directory);

  std::string previousDirectory_;
};

// The error report's address masked: it names a place in the program.
std::string MaskAddress(const std::string& output);

// Joins lines, each followed by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines);

}  // namespace heraldn::testing
