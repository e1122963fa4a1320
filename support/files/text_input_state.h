// What an open text input keeps between its lines: the read buffer and how far its
// lines have been taken, the count of lines, and where a Ctrl-Z ended the data. The
// file table's entry owns it; only the text input reads and changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "support/os/read_buffer.h"

namespace heraldn {

struct OpenFile;

struct TextInputState {
  // The table's entry that owns it, for the descriptor and the name it reads.
  const OpenFile* file = nullptr;
  // The bytes read, those from bufferStart to bufferEnd not yet taken as lines, and
  // the file offset of the buffer's first byte.
  ReadBuffer buffer;
  std::size_t bufferStart = 0;
  std::size_t bufferEnd = 0;
  std::int64_t bufferOffset = 0;
  // The end of the data was met (the physical end or a Ctrl-Z); it stays met.
  bool atEnd = false;
  int linesRead = 0;
  bool lastLineAscii = false;
  // The bytes from the last line's start to the buffer's end when it was seen where it
  // stands; 0 when not.
  std::size_t lastLineRoom = 0;
  // Called just before the buffer is read into again.
  std::function<void()> beforeRefill;
  // The Ctrl-Z that ended the data: its file offset (-1: none met) and its line.
  std::int64_t ctrlZOffset = -1;
  int ctrlZLine = 0;
};

}  // namespace heraldn
