#include "support/os/run_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace heraldn {

namespace {

constexpr int kLargeBytes = 4 * 1024 * 1024;
// The heap's growth at a step: room for a run's buffers at once, on huge pages after
// the bytes set aside.
constexpr int kGrowth = 3 * kLargeBytes;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
// The least set aside: the top serves a request this large unless a chunk as large was
// freed before, which a program's start leaves none of.
constexpr std::uintptr_t kLeastSetAside = 1024 * 1024;
// A chunk of the C library's heap begins 16 bytes below what malloc gives, and a
// request of n bytes takes n + 8 rounded up to a multiple of 16.
constexpr std::uintptr_t kChunkHeader = 16;
constexpr std::uintptr_t kSizeWord = 8;

// Kept for the whole run: its pages are never touched.
void* setAsideBytes = nullptr;
std::size_t setAside = 0;

char* Break() { return static_cast<char*>(sbrk(0)); }
std::uintptr_t Address(const void* at) { return reinterpret_cast<std::uintptr_t>(at); }

// The heap made to reach kGrowth beyond its top without touching its pages: a request
// just larger than the free top is carved from the top's start, so only bytes there
// and at the old break are written. Then the huge pages inside the free top are asked
// for, and the bytes below the first of them are set aside untouched, so that the
// buffers start on it. A page written before the ask would keep its huge page's span
// in small pages.
void BackTheTopWithHugePages() {
  const std::uintptr_t breakBefore = Address(Break());
  const std::size_t top = mallinfo2().keepcost;
  if (top == 0) return;  // not the C library's heap
  void* volatile grown = std::malloc(top + kChunkHeader);
  std::free(grown);
  char* const end = Break();
  const std::uintptr_t heapEnd = Address(end);
  const std::size_t freeTop = mallinfo2().keepcost;
  if (heapEnd <= breakBefore || freeTop <= top || freeTop > heapEnd) return;
  const std::uintptr_t topStart = heapEnd - freeTop;
  // The growth wrote the size of the top it left just past the old break.
  const std::uintptr_t written = std::max(topStart, breakBefore) + 4 * kChunkHeader;
  const std::uintptr_t first = (written + kLeastSetAside + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = heapEnd & ~(kHugePage - 1);
  if (last <= first) return;
  if (madvise(end - (heapEnd - first), last - first, MADV_HUGEPAGE) != 0) return;
  // A chunk from topStart to 16 bytes below first: the new top's size word is written
  // just below first, and the first buffer's bytes start at first.
  const std::size_t below = first - topStart - kChunkHeader - kSizeWord;
  void* bottom = std::malloc(below);
  if (Address(bottom) != topStart + kChunkHeader) {
    std::free(bottom);  // taken from elsewhere: the buffers then start below first
    return;
  }
  setAsideBytes = bottom;
  setAside = below;
}

}  // namespace

void KeepTheHeap() {
  mallopt(M_MMAP_THRESHOLD, kLargeBytes);
  mallopt(M_TOP_PAD, kGrowth);
  mallopt(M_TRIM_THRESHOLD, 2 * kGrowth);
  // The threads' few buffers come from the same heap: an arena of their own would touch
  // fresh pages for them.
  mallopt(M_ARENA_MAX, 1);
  BackTheTopWithHugePages();
}

std::size_t HeapBytesSetAsideForTest() { return setAside; }

}  // namespace heraldn
