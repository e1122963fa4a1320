#include "support/os/run_heap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace heraldn {
namespace {

constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kBuffer = 1024 * 1024;

// What a process that prepared its heap saw of a megabyte buffer taken after it.
struct HeapSeen {
  std::size_t setAside = 0;
  bool onHugePage = false;   // the buffer starts on a huge page's boundary
  bool eligible = false;     // its mapping may hold huge pages
  long hugeKilobytes = 0;    // of the mapping, after the buffer was written
  long fallbacksDuring = 0;  // huge pages the kernel could not give meanwhile
};

long VmStat(const std::string& name) {
  std::ifstream in("/proc/vmstat");
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == name) return value;
  }
  return 0;
}

// The smaps fields of the mapping that holds address.
void MappingOf(std::uintptr_t address, HeapSeen& seen) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = address >= start && address < end;
      continue;
    }
    if (!inside) continue;
    std::istringstream field(line);
    std::string name;
    long value = 0;
    field >> name >> value;
    if (name == "THPeligible:") seen.eligible = value == 1;
    if (name == "AnonHugePages:") seen.hugeKilobytes = value;
  }
}

HeapSeen PrepareInChild() {
  int pipeEnds[2];
  EXPECT_EQ(0, pipe(pipeEnds));
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    HeapSeen seen;
    const long fallbacks = VmStat("thp_fault_fallback");
    KeepTheHeap();
    seen.setAside = HeapBytesSetAsideForTest();
    auto* buffer = static_cast<char*>(std::malloc(kBuffer));
    std::memset(buffer, 'x', kBuffer);
    seen.onHugePage = reinterpret_cast<std::uintptr_t>(buffer) % kHugePage == 0;
    MappingOf(reinterpret_cast<std::uintptr_t>(buffer), seen);
    seen.fallbacksDuring = VmStat("thp_fault_fallback") - fallbacks;
    const ssize_t written = write(pipeEnds[1], &seen, sizeof seen);
    _exit(written == static_cast<ssize_t>(sizeof seen) ? 0 : 1);
  }
  close(pipeEnds[1]);
  HeapSeen seen;
  EXPECT_EQ(static_cast<ssize_t>(sizeof seen), read(pipeEnds[0], &seen, sizeof seen));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return seen;
}

bool HugePagesOffered() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return modes.find("[always]") != std::string::npos ||
         modes.find("[madvise]") != std::string::npos;
}

// A run's first large buffer starts on a huge page the heap asked for, in a heap
// already used as the program's start leaves it, and its megabyte is backed by one
// huge page rather than 256 small ones.
TEST(RunHeapTest, ALargeBufferAfterItStartsOnAHugePage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's malloc is not the C library's heap";
#endif
  if (!HugePagesOffered()) GTEST_SKIP() << "this system offers no transparent huge pages";
  const HeapSeen seen = PrepareInChild();
  EXPECT_GT(seen.setAside, 0U);
  EXPECT_TRUE(seen.onHugePage);
  EXPECT_TRUE(seen.eligible);
  if (seen.fallbacksDuring == 0) {
    EXPECT_GE(seen.hugeKilobytes, 2048);
  }
}

}  // namespace
}  // namespace heraldn
