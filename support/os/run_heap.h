// The heap of one run: a short process that takes its few large buffers (the text
// input's, news.dat's blocks, the gathered writes, the bulletins') again and again.
#pragma once

#include <cstddef>

namespace heraldn {

// Called once, first thing in main: the heap grows in large steps and gives nothing
// back before the end, so the buffers cost no mmap, munmap or brk each; every thread
// takes them from it; and where the system offers huge pages to a process that asks
// (transparent huge pages, "madvise" or "always"), the part of it the buffers come
// from is backed by them, so that a megabyte first touched costs one page fault, not
// 256. Where malloc is not the C library's own (a sanitizer's), the huge pages are left
// out.
void KeepTheHeap();

// The bytes at the bottom of the heap that were taken so the buffers start on a huge
// page: 0 where none were. For tests.
std::size_t HeapBytesSetAsideForTest();

}  // namespace heraldn
