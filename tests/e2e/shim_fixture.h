// Runs of the built heraldn under the fault shim (fault_shim.c): the shim's
// settings, its log of counted calls, and the board's files to compare afterwards.
#pragma once

#include <unistd.h>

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

}  // namespace heraldn::testing
