// Times the built heraldn on generated boards of about 10 MB and 30 MB, with midnight
// maintenance off and on, against two floors run on the same board: the floor
// program (bench/floor_run.cpp), which does only the file traffic a run must do, and
// copying news.txt three times with cat. It reports the medians, heraldn's ratio to
// each, the growth from 10 MB to 30 MB against the floor's and heraldn's peak
// resident memory next to the goals.
//
// Extra options, before the usual --benchmark_* ones: --runs=N timed runs of each
// (default 7), --scale=F multiplies the item counts (a quick look with 0.1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/board_generator.h"

extern char** environ;

namespace heraldn::bench {
namespace {

namespace fs = std::filesystem;

// The crude floor: three copies of news.txt, about what any program reading and
// writing this much must do.
constexpr char kCatCommand[] = "cat news.txt > a; cat news.txt > b; cat news.txt > c";
constexpr double kRatioGoal = 1.6;
// The 30 MB to 10 MB time ratio may exceed the floor's by this factor at most.
constexpr double kGrowthGoal = 1.1;
constexpr double kMemoryGoalMegabytes = 16.0;
constexpr const char* kBulletins[] = {"BULLETIN.ANS", "BULLETIN.ASC", "BULLETIN.TXT"};

struct Case {
  const char* size;
  int items;
  bool maintenance;
};

constexpr Case kCases[] = {
    {"10MB", 10000, false},
    {"30MB", 30000, false},
    {"10MB", 10000, true},
    {"30MB", 30000, true},
};

// The heraldn runs timed in every case, each on a fresh copy and against both
// floors. The first is the plain run, whose bulletins are checked and whose file
// sizes the floor program is given; a timing of `heraldn --check` is one more line
// here once heraldn takes that option.
struct HeraldnMode {
  const char* label;
  std::vector<std::string> arguments;
};

const HeraldnMode kHeraldnModes[] = {
    {"heraldn", {}},
    {"heraldn --check", {"--check"}},
};

struct Options {
  int runs = 7;
  double scale = 1.0;
};
Options options;

struct Sample {
  int exitStatus = -1;
  double milliseconds = 0;
  double peakMegabytes = 0;
};

struct ModeResult {
  double ms = 0;
  double peakMegabytes = 0;
};

struct Result {
  bool measured = false;
  std::string failure;
  BoardSummary board;
  std::vector<ModeResult> modes;  // by index into kHeraldnModes
  double floorMs = 0;
  double catMs = 0;
};
std::map<int, Result> results;  // by index into kCases

std::string workspace;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs a program through the measuring launcher, which reports status, time, memory.
Sample Measure(const std::string& directory, const std::vector<std::string>& command) {
  std::vector<std::string> arguments = {HERALDN_MEASURED_RUN, directory};
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t launcher = 0;
  int spawned = posix_spawn(&launcher, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error(std::string("cannot start the launcher: ") + std::strerror(spawned));
  }
  std::string report;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(launcher, &status, 0);

  Sample sample;
  long long nanoseconds = 0;
  long kilobytes = 0;
  if (std::sscanf(report.c_str(), "%d %lld %ld", &sample.exitStatus, &nanoseconds, &kilobytes) !=
      3) {
    throw std::runtime_error("the launcher reported nothing for " + command.front());
  }
  sample.milliseconds = static_cast<double>(nanoseconds) / 1e6;
  sample.peakMegabytes = static_cast<double>(kilobytes) / 1024.0;
  return sample;
}

// A run directory holding fresh copies of the named files of the source board, with
// everything written to disk first so that no earlier writeback runs into the timing.
void PrepareRun(const std::string& source, const std::string& run,
                const std::vector<std::string>& names) {
  fs::remove_all(run);
  fs::create_directory(run);
  for (const std::string& name : names) fs::copy_file(source + "/" + name, run + "/" + name);
  int directory = open(run.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0 || syncfs(directory) != 0) throw std::runtime_error("cannot sync " + run);
  close(directory);
}

std::string SourceBoard(const Case& benchmarkCase, int items, BoardSummary* summary) {
  std::string directory =
      workspace + "/board-" + std::to_string(items) + (benchmarkCase.maintenance ? "-on" : "-off");
  fs::create_directories(directory);
  BoardShape shape;
  shape.items = items;
  shape.midnightMaintenance = benchmarkCase.maintenance;
  *summary = WriteBoard(directory, shape);
  return directory;
}

// What a successful run leaves: the three bulletins, and the archive when items expired.
std::string CheckRun(const std::string& run, const Sample& sample, const Case& benchmarkCase,
                     const BoardSummary& board) {
  if (sample.exitStatus != 0)
    return "heraldn ended with status " + std::to_string(sample.exitStatus);
  for (const char* name : kBulletins) {
    if (!fs::exists(run + "/" + name)) return std::string("no ") + name + " after the run";
  }
  if (benchmarkCase.maintenance && board.expiredItems > 0 && !fs::exists(run + "/News.old")) {
    return "no News.old after a run with expired items";
  }
  return {};
}

// The floor program's command for the traffic that heraldn's run just had: the items
// news.dat held, the bulletins' sizes and, with the maintenance, the sizes of the new
// news.txt and of the archive it appended to.
std::vector<std::string> FloorCommand(const std::string& run, const Case& benchmarkCase,
                                      const BoardSummary& board) {
  int items = board.items - (benchmarkCase.maintenance ? board.expiredItems : 0);
  std::vector<std::string> command = {HERALDN_FLOOR, std::to_string(items)};
  for (const char* name : kBulletins)
    command.push_back(std::to_string(fs::file_size(run + "/" + name)));
  if (benchmarkCase.maintenance) {
    for (const char* name : {"news.txt", "News.old"}) {
      std::error_code missing;
      std::uintmax_t size = fs::file_size(run + "/" + name, missing);
      command.push_back(std::to_string(missing ? 0 : size));
    }
  }
  return command;
}

void RunCase(benchmark::State& state, int index) {
  const Case& benchmarkCase = kCases[index];
  int items = std::max(1, static_cast<int>(benchmarkCase.items * options.scale));
  Result& result = results[index];
  std::string source = SourceBoard(benchmarkCase, items, &result.board);
  std::string run = workspace + "/run";
  const std::vector<std::string> board = {"heraldn.cfg", "news.txt"};

  std::vector<std::vector<double>> modeMs(std::size(kHeraldnModes));
  std::vector<double> floorMs, catMs;
  std::vector<double> peaks(std::size(kHeraldnModes), 0.0);
  for (auto _ : state) {
    std::vector<std::string> floorCommand;
    for (std::size_t mode = 0; mode < std::size(kHeraldnModes); ++mode) {
      PrepareRun(source, run, board);
      std::vector<std::string> command = {HERALDN_BINARY};
      for (const std::string& argument : kHeraldnModes[mode].arguments) command.push_back(argument);
      Sample heraldn = Measure(run, command);
      std::string failure =
          mode == 0
              ? CheckRun(run, heraldn, benchmarkCase, result.board)
              : (heraldn.exitStatus == 0 ? "" : "status " + std::to_string(heraldn.exitStatus));
      if (!failure.empty()) {
        result.failure = std::string(kHeraldnModes[mode].label) + ": " + failure;
        break;
      }
      if (mode == 0) {
        state.SetIterationTime(heraldn.milliseconds / 1e3);
        floorCommand = FloorCommand(run, benchmarkCase, result.board);
      }
      modeMs[mode].push_back(heraldn.milliseconds);
      peaks[mode] = std::max(peaks[mode], heraldn.peakMegabytes);
    }
    if (!result.failure.empty()) {
      state.SkipWithError(result.failure.c_str());
      break;
    }

    PrepareRun(source, run, board);
    Sample floor = Measure(run, floorCommand);
    PrepareRun(source, run, {"news.txt"});
    Sample cat = Measure(run, {"/bin/sh", "-c", kCatCommand});
    if (floor.exitStatus != 0 || cat.exitStatus != 0) {
      result.failure = floor.exitStatus != 0 ? "the floor program failed" : "cat failed";
      state.SkipWithError(result.failure.c_str());
      break;
    }
    floorMs.push_back(floor.milliseconds);
    catMs.push_back(cat.milliseconds);
  }
  fs::remove_all(source);
  if (!result.failure.empty() || floorMs.empty()) return;

  result.measured = true;
  for (std::size_t mode = 0; mode < std::size(kHeraldnModes); ++mode) {
    result.modes.push_back({Median(modeMs[mode]), peaks[mode]});
  }
  result.floorMs = Median(floorMs);
  result.catMs = Median(catMs);
  state.counters["news_MB"] = static_cast<double>(result.board.newsBytes) / 1e6;
  state.counters["items"] = result.board.items;
  state.counters["heraldn_ms"] = result.modes[0].ms;
  state.counters["floor_ms"] = result.floorMs;
  state.counters["cat_ms"] = result.catMs;
  state.counters["ratio_floor"] = result.modes[0].ms / result.floorMs;
  state.counters["ratio_cat"] = result.modes[0].ms / result.catMs;
  state.counters["peak_MB"] = result.modes[0].peakMegabytes;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintSummary(double launcherBaselineMegabytes) {
  char today[32];
  std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  std::printf("\nheraldn against the floor program and cat x3 (%s), median of %d runs each, %s\n",
              kCatCommand, options.runs, today);
  std::printf("%-5s %-5s %6s %8s %-16s %9s %9s %9s %8s %8s %8s\n", "size", "maint", "items",
              "news MB", "program", "ms", "floor ms", "cat ms", "/floor", "/cat", "peak MB");
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& benchmarkCase = kCases[i];
    auto found = results.find(static_cast<int>(i));
    if (found == results.end()) continue;
    const Result& result = found->second;
    const char* maintenance = benchmarkCase.maintenance ? "on" : "off";
    if (!result.measured) {
      std::printf("%-5s %-5s %6d  not measured: %s\n", benchmarkCase.size, maintenance,
                  result.board.items, result.failure.c_str());
      continue;
    }
    for (std::size_t mode = 0; mode < result.modes.size(); ++mode) {
      const ModeResult& measured = result.modes[mode];
      double ratio = measured.ms / result.floorMs;
      std::printf("%-5s %-5s %6d %8.1f %-16s %9.1f %9.1f %9.1f %8.2f %8.2f %8.1f",
                  benchmarkCase.size, maintenance, result.board.items,
                  static_cast<double>(result.board.newsBytes) / 1e6, kHeraldnModes[mode].label,
                  measured.ms, result.floorMs, result.catMs, ratio, measured.ms / result.catMs,
                  measured.peakMegabytes);
      if (mode == 0) {
        std::printf("  ratio %s, memory %s", Verdict(ratio <= kRatioGoal),
                    Verdict(measured.peakMegabytes < kMemoryGoalMegabytes));
      }
      std::printf("\n");
    }
  }
  // Cases 0 and 1 are the two sizes without maintenance, 2 and 3 with it.
  for (int small : {0, 2}) {
    auto lower = results.find(small);
    auto upper = results.find(small + 1);
    if (lower == results.end() || upper == results.end() || !lower->second.measured ||
        !upper->second.measured) {
      continue;
    }
    double growth = upper->second.modes[0].ms / lower->second.modes[0].ms;
    double floorGrowth = upper->second.floorMs / lower->second.floorMs;
    std::printf(
        "growth 30MB/10MB, maintenance %s: heraldn %.2f, floor %.2f, %.1f %% above the floor's "
        "(goal at most %.0f %%, %s)\n",
        kCases[small].maintenance ? "on" : "off", growth, floorGrowth,
        (growth / floorGrowth - 1) * 100, (kGrowthGoal - 1) * 100,
        Verdict(growth <= floorGrowth * kGrowthGoal));
  }
  std::printf(
      "goals: heraldn at most %.1f times the floor program; peak MB, heraldn's maximum "
      "resident set, under %.0f MB (a child of the launcher that does nothing shows %.1f MB)\n",
      kRatioGoal, kMemoryGoalMegabytes, launcherBaselineMegabytes);
}

// Takes --runs=N and --scale=F out of the arguments, leaving the rest to the library.
void TakeOptions(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--runs=", 0) == 0) {
      options.runs = std::max(1, std::atoi(argument.c_str() + 7));
    } else if (argument.rfind("--scale=", 0) == 0) {
      options.scale = std::atof(argument.c_str() + 8);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
}

}  // namespace
}  // namespace heraldn::bench

int main(int argc, char** argv) {
  using namespace heraldn::bench;
  TakeOptions(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!fs::exists(HERALDN_BINARY)) {
    std::fprintf(stderr, "no heraldn at %s: build it first\n", HERALDN_BINARY);
    return 1;
  }
  std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string templateText = base + "/heraldn-bench-XXXXXX";
  std::vector<char> templateBuffer(templateText.begin(), templateText.end());
  templateBuffer.push_back('\0');
  if (mkdtemp(templateBuffer.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  workspace = templateBuffer.data();

  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& benchmarkCase = kCases[i];
    std::string name = std::string("heraldn/") + benchmarkCase.size + "/maintenance_" +
                       (benchmarkCase.maintenance ? "on" : "off");
    benchmark::RegisterBenchmark(name.c_str(), RunCase, static_cast<int>(i))
        ->Iterations(options.runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks();
    Sample baseline = Measure(workspace, {"/bin/true"});
    PrintSummary(baseline.peakMegabytes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
    status = 1;
  }
  benchmark::Shutdown();
  fs::remove_all(workspace);
  return status;
}
