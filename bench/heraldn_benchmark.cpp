// Times the built heraldn on generated boards of about 10 MB and 30 MB, with midnight
// maintenance off and on, against the floor program (bench/floor_run.cpp), which does
// only the file traffic a run must do, on the same board and limited to the same
// processors: 1, 2 and 5 of them, side by side in each timed round. It reports the
// medians of wall time and of CPU time (user and system, all threads), heraldn's
// ratios to the floor's, the time and memory of `heraldn --check` and the peak memory
// of `heraldn --preview` (redirected), the growth from 10 MB to 30 MB against the
// floor's, and copying news.txt three times with cat as a crude second floor.
//
// Extra options, before the usual --benchmark_* ones: --runs=N timed rounds of each
// (default 7), --scale=F multiplies the item counts (a quick look with 0.1),
// --heraldn=PATH times another build of heraldn than this tree's.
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
// The processors a run may use, and the most it may take against the floor's wall
// time on them.
struct CoreGoal {
  int cores;
  double wallRatio;
};
constexpr CoreGoal kCoreGoals[] = {{1, 2.0}, {2, 1.6}, {5, 1.25}};
// The check and the preview run on the largest of these.
constexpr int kCheckCores = 5;
constexpr double kCpuRatioGoal = 1.8;
constexpr double kCheckRatioGoal = 0.6;
// The 30 MB to 10 MB CPU time ratio may exceed the floor's by this factor at most.
constexpr double kGrowthGoal = 1.1;
constexpr double kMemoryGoalMegabytes = 16.0;
// The most items news.dat can number: the preview's memory goal holds up to there.
constexpr int kMostItems = 32767;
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

struct Options {
  int runs = 7;
  double scale = 1.0;
  std::string heraldn = HERALDN_BINARY;
};
Options options;

struct Sample {
  int exitStatus = -1;
  double milliseconds = 0;
  double cpuMilliseconds = 0;
  double peakMegabytes = 0;
};

// The samples of one program in one case, and their medians.
struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  double peakMegabytes = 0;

  void Add(const Sample& sample) {
    wall.push_back(sample.milliseconds);
    cpu.push_back(sample.cpuMilliseconds);
    peakMegabytes = std::max(peakMegabytes, sample.peakMegabytes);
  }
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Result {
  bool measured = false;
  std::string failure;
  BoardSummary board;
  std::vector<Series> heraldn;  // by index into kCoreGoals
  std::vector<Series> floor;
  Series check;
  Series preview;
  Series cat;
};
std::map<int, Result> results;  // by index into kCases

std::string workspace;

// Runs a program through the measuring launcher, which reports status, time, memory;
// cores 0 leaves its processors as they are.
Sample Measure(const std::string& directory, const std::vector<std::string>& command,
               int cores = 0) {
  std::vector<std::string> arguments = {HERALDN_MEASURED_RUN};
  if (cores > 0) arguments.push_back("--cores=" + std::to_string(cores));
  arguments.push_back(directory);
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
  long long cpuNanoseconds = 0;
  if (std::sscanf(report.c_str(), "%d %lld %ld %lld", &sample.exitStatus, &nanoseconds, &kilobytes,
                  &cpuNanoseconds) != 4) {
    throw std::runtime_error("the launcher reported nothing for " + command.front());
  }
  sample.milliseconds = static_cast<double>(nanoseconds) / 1e6;
  sample.cpuMilliseconds = static_cast<double>(cpuNanoseconds) / 1e6;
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

std::string SourceBoard(int items, bool maintenance, BoardSummary* summary) {
  std::string directory =
      workspace + "/board-" + std::to_string(items) + (maintenance ? "-on" : "-off");
  fs::create_directories(directory);
  BoardShape shape;
  shape.items = items;
  shape.midnightMaintenance = maintenance;
  *summary = WriteBoard(directory, shape);
  return directory;
}

// What a successful run leaves: the three bulletins, and the archive when items expired.
std::string CheckRun(const std::string& run, const Sample& sample, bool maintenance,
                     const BoardSummary& board) {
  if (sample.exitStatus != 0)
    return "heraldn ended with status " + std::to_string(sample.exitStatus);
  for (const char* name : kBulletins) {
    if (!fs::exists(run + "/" + name)) return std::string("no ") + name + " after the run";
  }
  if (maintenance && board.expiredItems > 0 && !fs::exists(run + "/News.old")) {
    return "no News.old after a run with expired items";
  }
  return {};
}

// The floor program's command for the traffic that heraldn's run just had: the items
// news.dat held, the bulletins' sizes and, with the maintenance, the sizes of the new
// news.txt and of the archive it appended to.
std::vector<std::string> FloorCommand(const std::string& run, bool maintenance,
                                      const BoardSummary& board) {
  int items = board.items - (maintenance ? board.expiredItems : 0);
  std::vector<std::string> command = {HERALDN_FLOOR, std::to_string(items)};
  for (const char* name : kBulletins)
    command.push_back(std::to_string(fs::file_size(run + "/" + name)));
  if (maintenance) {
    for (const char* name : {"news.txt", "News.old"}) {
      std::error_code missing;
      std::uintmax_t size = fs::file_size(run + "/" + name, missing);
      command.push_back(std::to_string(missing ? 0 : size));
    }
  }
  return command;
}

const std::vector<std::string> kBoardFiles = {"heraldn.cfg", "news.txt"};

// heraldn with the arguments on a fresh copy of the board; a failure is thrown.
Sample MeasureHeraldn(const std::string& source, const std::string& run,
                      const std::vector<std::string>& arguments, int cores) {
  PrepareRun(source, run, kBoardFiles);
  std::vector<std::string> command = {options.heraldn};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Sample sample = Measure(run, command, cores);
  if (sample.exitStatus != 0) {
    throw std::runtime_error("heraldn" + (arguments.empty() ? "" : " " + arguments.front()) +
                             " ended with status " + std::to_string(sample.exitStatus));
  }
  return sample;
}

// One timed round: heraldn and the floor side by side on each number of processors,
// then the check, the preview and cat.
void MeasureRound(const Case& benchmarkCase, const std::string& source, Result& result,
                  benchmark::State& state) {
  const std::string run = workspace + "/run";
  for (std::size_t goal = 0; goal < std::size(kCoreGoals); ++goal) {
    const int cores = kCoreGoals[goal].cores;
    PrepareRun(source, run, kBoardFiles);
    Sample heraldn = Measure(run, {options.heraldn}, cores);
    std::string failure = CheckRun(run, heraldn, benchmarkCase.maintenance, result.board);
    if (!failure.empty()) throw std::runtime_error(failure);
    std::vector<std::string> floorCommand =
        FloorCommand(run, benchmarkCase.maintenance, result.board);
    PrepareRun(source, run, kBoardFiles);
    Sample floor = Measure(run, floorCommand, cores);
    if (floor.exitStatus != 0) throw std::runtime_error("the floor program failed");
    result.heraldn[goal].Add(heraldn);
    result.floor[goal].Add(floor);
    if (cores == kCheckCores) state.SetIterationTime(heraldn.milliseconds / 1e3);
  }
  result.check.Add(MeasureHeraldn(source, run, {"--check"}, kCheckCores));
  result.preview.Add(MeasureHeraldn(source, run, {"--preview"}, kCheckCores));
  PrepareRun(source, run, {"news.txt"});
  Sample cat = Measure(run, {"/bin/sh", "-c", kCatCommand}, kCheckCores);
  if (cat.exitStatus != 0) throw std::runtime_error("cat failed");
  result.cat.Add(cat);
}

void RunCase(benchmark::State& state, int index) {
  const Case& benchmarkCase = kCases[index];
  int items = std::max(1, static_cast<int>(benchmarkCase.items * options.scale));
  Result& result = results[index];
  std::string source = SourceBoard(items, benchmarkCase.maintenance, &result.board);
  result.heraldn.assign(std::size(kCoreGoals), {});
  result.floor.assign(std::size(kCoreGoals), {});
  for (auto _ : state) {
    try {
      MeasureRound(benchmarkCase, source, result, state);
    } catch (const std::runtime_error& failure) {
      result.failure = failure.what();
      state.SkipWithError(result.failure.c_str());
      break;
    }
  }
  fs::remove_all(source);
  if (!result.failure.empty()) return;
  result.measured = true;
  state.counters["items"] = result.board.items;
  for (std::size_t goal = 0; goal < std::size(kCoreGoals); ++goal) {
    std::string cores = std::to_string(kCoreGoals[goal].cores);
    state.counters["wall_ratio_" + cores] =
        Median(result.heraldn[goal].wall) / Median(result.floor[goal].wall);
    state.counters["cpu_ratio_" + cores] =
        Median(result.heraldn[goal].cpu) / Median(result.floor[goal].cpu);
  }
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The goal's verdict when a goal applies, blanks otherwise.
std::string Against(double value, double goal, bool applies = true) {
  if (!applies) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%s", Verdict(value <= goal));
  return text;
}

void PrintCase(const Case& benchmarkCase, const Result& result) {
  const char* maintenance = benchmarkCase.maintenance ? "on" : "off";
  if (!result.measured) {
    std::printf("%-5s %-5s %6d  not measured: %s\n", benchmarkCase.size, maintenance,
                result.board.items, result.failure.c_str());
    return;
  }
  const double newsMegabytes = static_cast<double>(result.board.newsBytes) / 1e6;
  const Series* largest = nullptr;
  const Series* largestFloor = nullptr;
  for (std::size_t goal = 0; goal < std::size(kCoreGoals); ++goal) {
    const Series& heraldn = result.heraldn[goal];
    const Series& floor = result.floor[goal];
    const double wall = Median(heraldn.wall) / Median(floor.wall);
    const double cpu = Median(heraldn.cpu) / Median(floor.cpu);
    std::printf(
        "%-5s %-5s %6d %7.1f %5d %-9s %9.1f %9.1f %6.2f %-6s %9.1f %9.1f %6.2f %-6s %7.1f %s\n",
        benchmarkCase.size, maintenance, result.board.items, newsMegabytes, kCoreGoals[goal].cores,
        "run", Median(heraldn.wall), Median(floor.wall), wall,
        Against(wall, kCoreGoals[goal].wallRatio).c_str(), Median(heraldn.cpu), Median(floor.cpu),
        cpu, Against(cpu, kCpuRatioGoal).c_str(), heraldn.peakMegabytes,
        Verdict(heraldn.peakMegabytes < kMemoryGoalMegabytes));
    if (kCoreGoals[goal].cores == kCheckCores) {
      largest = &heraldn;
      largestFloor = &floor;
    }
  }
  if (largest == nullptr) return;
  const Series& check = result.check;
  const double checkWall = Median(check.wall) / Median(largestFloor->wall);
  const double checkCpu = Median(check.cpu) / Median(largestFloor->cpu);
  std::printf("%-5s %-5s %6d %7.1f %5d %-9s %9.1f %9.1f %6.2f %-6s %9.1f %9.1f %6.2f %-6s %7.1f\n",
              benchmarkCase.size, maintenance, result.board.items, newsMegabytes, kCheckCores,
              "--check", Median(check.wall), Median(largestFloor->wall), checkWall,
              Against(checkWall, kCheckRatioGoal).c_str(), Median(check.cpu),
              Median(largestFloor->cpu), checkCpu, "", check.peakMegabytes);
  const Series& preview = result.preview;
  std::printf("%-5s %-5s %6d %7.1f %5d %-9s %9.1f %9s %6s %-6s %9.1f %9s %6s %-6s %7.1f %s\n",
              benchmarkCase.size, maintenance, result.board.items, newsMegabytes, kCheckCores,
              "--preview", Median(preview.wall), "", "", "", Median(preview.cpu), "", "", "",
              preview.peakMegabytes, Verdict(preview.peakMegabytes < kMemoryGoalMegabytes));
  std::printf("%-5s %-5s %6d %7.1f %5d %-9s %9.1f %9s %6.2f\n", benchmarkCase.size, maintenance,
              result.board.items, newsMegabytes, kCheckCores, "cat x3", Median(result.cat.wall), "",
              Median(largest->wall) / Median(result.cat.wall));
}

// Cases 0 and 1 are the two sizes without maintenance, 2 and 3 with it; the growth
// is that of the CPU time on the most processors, which other work disturbs least.
void PrintGrowth() {
  for (int small : {0, 2}) {
    auto lower = results.find(small);
    auto upper = results.find(small + 1);
    if (lower == results.end() || upper == results.end() || !lower->second.measured ||
        !upper->second.measured) {
      continue;
    }
    const std::size_t last = std::size(kCoreGoals) - 1;
    double growth =
        Median(upper->second.heraldn[last].cpu) / Median(lower->second.heraldn[last].cpu);
    double floorGrowth =
        Median(upper->second.floor[last].cpu) / Median(lower->second.floor[last].cpu);
    std::printf(
        "growth of the CPU time 30MB/10MB, maintenance %s: heraldn %.2f, floor %.2f, %.1f %% "
        "above the floor's (goal at most %.0f %%, %s)\n",
        kCases[small].maintenance ? "on" : "off", growth, floorGrowth,
        (growth / floorGrowth - 1) * 100, (kGrowthGoal - 1) * 100,
        Verdict(growth <= floorGrowth * kGrowthGoal));
  }
}

// The peak memory of a run, a check and a redirected preview at the most items there
// can be, maintenance off.
void PrintMostItems() {
  BoardSummary board;
  std::string source = SourceBoard(kMostItems, false, &board);
  const std::string run = workspace + "/run";
  std::printf("at %d items (%.1f MB of news.txt), maintenance off, peak MB:", board.items,
              static_cast<double>(board.newsBytes) / 1e6);
  for (const char* mode : {"", "--check", "--preview"}) {
    std::vector<std::string> arguments;
    if (*mode != '\0') arguments.push_back(mode);
    Sample sample = MeasureHeraldn(source, run, arguments, kCheckCores);
    std::printf(" %s %.1f (%s)", *mode == '\0' ? "run" : mode, sample.peakMegabytes,
                Verdict(sample.peakMegabytes < kMemoryGoalMegabytes));
  }
  std::printf("\n");
  fs::remove_all(source);
}

void PrintSummary(double launcherBaselineMegabytes) {
  char today[32];
  std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  std::printf(
      "\nheraldn against the floor program on the same processors, median of %d rounds, %s\n",
      options.runs, today);
  std::printf("%-5s %-5s %6s %7s %5s %-9s %9s %9s %6s %-6s %9s %9s %6s %-6s %7s\n", "size", "maint",
              "items", "news MB", "cores", "program", "wall ms", "floor", "ratio", "goal", "cpu ms",
              "floor", "ratio", "goal", "peak MB");
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    auto found = results.find(static_cast<int>(i));
    if (found != results.end()) PrintCase(kCases[i], found->second);
  }
  PrintGrowth();
  std::printf("goals: wall time at most");
  for (const CoreGoal& goal : kCoreGoals) {
    std::printf(" %.2f times the floor's on %d core%s,", goal.wallRatio, goal.cores,
                goal.cores == 1 ? "" : "s");
  }
  std::printf(
      " CPU time (user + system, all threads) at most %.1f times; the "
      "check at most %.1f times the floor's run; peak MB, the maximum resident set, under "
      "%.0f MB (a child of the launcher that does nothing shows %.1f MB); cat x3 is %s, its "
      "ratio that of heraldn's run on %d cores to it\n",
      kCpuRatioGoal, kCheckRatioGoal, kMemoryGoalMegabytes, launcherBaselineMegabytes, kCatCommand,
      kCheckCores);
}

// Takes --runs=N, --scale=F and --heraldn=PATH out of the arguments, leaving the rest to the
// library.
void TakeOptions(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--runs=", 0) == 0) {
      options.runs = std::max(1, std::atoi(argument.c_str() + 7));
    } else if (argument.rfind("--scale=", 0) == 0) {
      options.scale = std::atof(argument.c_str() + 8);
    } else if (argument.rfind("--heraldn=", 0) == 0) {
      options.heraldn = argument.substr(10);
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
  if (!fs::exists(options.heraldn)) {
    std::fprintf(stderr, "no heraldn at %s: build it first\n", options.heraldn.c_str());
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
    PrintMostItems();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
    status = 1;
  }
  benchmark::Shutdown();
  fs::remove_all(workspace);
  return status;
}
