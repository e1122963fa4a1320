// Times the built heraldn on generated boards of about 10 MB and 30 MB, with midnight
// maintenance off and on, against the I/O floor of copying the same news.txt three
// times with cat, and reports the medians, their ratio, the growth from 10 MB to
// 30 MB and heraldn's peak resident memory next to the goals.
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

// The three copies that any program reading and writing this much must at least do.
constexpr char kFloorCommand[] = "cat news.txt > a; cat news.txt > b; cat news.txt > c";
constexpr double kGrowthGoal = 3.6;
constexpr double kMemoryGoalMegabytes = 16.0;

struct Case {
  const char* size;
  int items;
  bool maintenance;
  double ratioGoal;
};

constexpr Case kCases[] = {
    {"10MB", 10000, false, 10.0},
    {"30MB", 30000, false, 12.0},
    {"10MB", 10000, true, 14.0},
    {"30MB", 30000, true, 16.0},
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

struct Result {
  bool measured = false;
  std::string failure;
  BoardSummary board;
  double heraldnMs = 0;
  double floorMs = 0;
  double peakMegabytes = 0;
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
  for (const char* name : {"BULLETIN.ANS", "BULLETIN.ASC", "BULLETIN.TXT"}) {
    if (!fs::exists(run + "/" + name)) return std::string("no ") + name + " after the run";
  }
  if (benchmarkCase.maintenance && board.expiredItems > 0 && !fs::exists(run + "/News.old")) {
    return "no News.old after a run with expired items";
  }
  return {};
}

void RunCase(benchmark::State& state, int index) {
  const Case& benchmarkCase = kCases[index];
  int items = std::max(1, static_cast<int>(benchmarkCase.items * options.scale));
  Result& result = results[index];
  std::string source = SourceBoard(benchmarkCase, items, &result.board);
  std::string run = workspace + "/run";

  std::vector<double> heraldnMs, floorMs;
  double peak = 0;
  for (auto _ : state) {
    PrepareRun(source, run, {"heraldn.cfg", "news.txt"});
    Sample heraldn = Measure(run, {HERALDN_BINARY});
    std::string failure = CheckRun(run, heraldn, benchmarkCase, result.board);
    if (!failure.empty()) {
      result.failure = failure;
      state.SkipWithError(failure.c_str());
      break;
    }
    state.SetIterationTime(heraldn.milliseconds / 1e3);
    heraldnMs.push_back(heraldn.milliseconds);
    peak = std::max(peak, heraldn.peakMegabytes);

    PrepareRun(source, run, {"news.txt"});
    Sample floor = Measure(run, {"/bin/sh", "-c", kFloorCommand});
    if (floor.exitStatus != 0) {
      result.failure = "the floor command failed";
      state.SkipWithError(result.failure.c_str());
      break;
    }
    floorMs.push_back(floor.milliseconds);
  }
  fs::remove_all(source);
  if (!result.failure.empty() || heraldnMs.empty()) return;

  result.measured = true;
  result.heraldnMs = Median(heraldnMs);
  result.floorMs = Median(floorMs);
  result.peakMegabytes = peak;
  state.counters["news_MB"] = static_cast<double>(result.board.newsBytes) / 1e6;
  state.counters["items"] = result.board.items;
  state.counters["heraldn_ms"] = result.heraldnMs;
  state.counters["floor_ms"] = result.floorMs;
  state.counters["ratio"] = result.heraldnMs / result.floorMs;
  state.counters["ratio_goal"] = benchmarkCase.ratioGoal;
  state.counters["peak_MB"] = peak;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintSummary(double launcherBaselineMegabytes) {
  char today[32];
  std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  std::printf("\nheraldn against the I/O floor (%s), median of %d runs each, %s\n", kFloorCommand,
              options.runs, today);
  std::printf("%-5s %-5s %6s %8s %11s %9s %7s %6s %8s %8s\n", "size", "maint", "items", "news MB",
              "heraldn ms", "floor ms", "ratio", "goal", "peak MB", "");
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& benchmarkCase = kCases[i];
    auto found = results.find(static_cast<int>(i));
    if (found == results.end()) continue;
    const Result& result = found->second;
    const char* mode = benchmarkCase.maintenance ? "on" : "off";
    if (!result.measured) {
      std::printf("%-5s %-5s %6d  not measured: %s\n", benchmarkCase.size, mode, result.board.items,
                  result.failure.c_str());
      continue;
    }
    double ratio = result.heraldnMs / result.floorMs;
    std::printf("%-5s %-5s %6d %8.1f %11.1f %9.1f %7.2f %6.0f %8.1f  ratio %s, memory %s\n",
                benchmarkCase.size, mode, result.board.items,
                static_cast<double>(result.board.newsBytes) / 1e6, result.heraldnMs, result.floorMs,
                ratio, benchmarkCase.ratioGoal, result.peakMegabytes,
                Verdict(ratio <= benchmarkCase.ratioGoal),
                Verdict(result.peakMegabytes <= kMemoryGoalMegabytes));
  }
  // Cases 0 and 1 are the two sizes without maintenance, 2 and 3 with it.
  for (int small : {0, 2}) {
    auto lower = results.find(small);
    auto upper = results.find(small + 1);
    if (lower == results.end() || upper == results.end() || !lower->second.measured ||
        !upper->second.measured) {
      continue;
    }
    double growth = upper->second.heraldnMs / lower->second.heraldnMs;
    double floorGrowth = upper->second.floorMs / lower->second.floorMs;
    std::printf("growth 30MB/10MB, maintenance %s: heraldn %.2f (goal %.1f, %s), floor %.2f\n",
                kCases[small].maintenance ? "on" : "off", growth, kGrowthGoal,
                Verdict(growth <= kGrowthGoal), floorGrowth);
  }
  std::printf(
      "peak MB is heraldn's maximum resident set (goal %.0f MB); a child of the launcher "
      "that does nothing shows %.1f MB\n",
      kMemoryGoalMegabytes, launcherBaselineMegabytes);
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
