// Runs one program in a directory and reports its exit status, its wall time, its
// peak resident memory and its CPU time (user and system, all its threads) on
// standard output as "status nanoseconds kilobytes cpu-nanoseconds".
//
// The benchmark starts programs through this small process rather than directly: a
// child's peak resident memory includes the pages of the process it was forked from,
// so forking from the much larger benchmark process would overstate heraldn's.
// --cores=N limits the child to the first N processors this process may use, as
// taskset does, so that a run is timed as on a machine of N cores.
// Usage: heraldn_measured_run [--cores=N] DIRECTORY PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long Nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long Nanoseconds(const timeval& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_usec * 1000LL;
}

// The first cores processors of those this process may use; false when it may use
// fewer.
bool FirstProcessors(int cores, cpu_set_t* chosen) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  CPU_ZERO(chosen);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, chosen);
    ++taken;
  }
  return taken == cores;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int cores = 0;
  if (argc > 1 && std::strncmp(argv[1], "--cores=", 8) == 0) {
    cores = std::atoi(argv[1] + 8);
    first = 2;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--cores=N] DIRECTORY PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  cpu_set_t chosen;
  if (cores > 0 && !FirstProcessors(cores, &chosen)) {
    std::fprintf(stderr, "%s: fewer than %d processors to run on\n", argv[0], cores);
    return 2;
  }
  if (chdir(argv[first]) != 0) {
    std::perror(argv[first]);
    return 2;
  }
  long long start = Nanoseconds();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    if (cores > 0 && sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(126);
    // Input and console output go nowhere: a waiting error report reads end of file.
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(argv[first + 1], argv + first + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 2;
  }
  long long elapsed = Nanoseconds() - start;
  int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%d %lld %ld %lld\n", exitStatus, elapsed, usage.ru_maxrss,
              Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime));
  return 0;
}
