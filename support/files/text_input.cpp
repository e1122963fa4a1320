#include "support/files/text_input.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "support/access/open_policy.h"
#include "support/access/os_error.h"
#include "support/files/file_table.h"
#include "support/files/text_input_state.h"
#include "support/files/text_line_in_place.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

using text_line::kCR;
using text_line::kEndsARun;
using text_line::kLF;
using text_line::RunEnd;

std::function<std::size_t()> textReadLimit;

// Fills the buffer when it is used up; false at the physical end.
bool FillBuffer(TextInputState& text, SourcePlace where) {
  if (text.bufferStart < text.bufferEnd) return true;
  if (text.beforeRefill) text.beforeRefill();
  if (text.buffer.empty()) text.buffer = ReadBuffer(kTextReadBufferBytes);
  std::size_t size = text.buffer.size();
  if (textReadLimit) {
    std::size_t limit = textReadLimit();
    if (limit > 0 && limit < size) size = limit;
  }
  for (;;) {
    ssize_t got = read(text.file->fd.get(), text.buffer.data(), size);
    if (got < 0) {
      if (errno == EINTR) continue;
      FileErrorStop(errno, FileAction::kRead, text.file->name, where);
    }
    text.bufferOffset += static_cast<std::int64_t>(text.bufferEnd);
    text.bufferStart = 0;
    text.bufferEnd = static_cast<std::size_t>(got);
    return got > 0;
  }
}

// The next byte without taking it, or -1 at the end of the data (the physical end
// or a Ctrl-Z), which then stays the end until the file is closed.
int PeekByte(TextInputState& text, SourcePlace where) {
  if (text.atEnd) return -1;
  if (!FillBuffer(text, where)) {
    text.atEnd = true;
    return -1;
  }
  char byte = text.buffer.data()[text.bufferStart];
  if (byte == kCtrlZ) {
    text.atEnd = true;
    text.ctrlZOffset = text.bufferOffset + static_cast<std::int64_t>(text.bufferStart);
    text.ctrlZLine = text.linesRead + 1;
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

[[noreturn]] void LineTooLong(const TextInputState& text, SourcePlace where) {
  ErrorStop(kIllegalFunctionCall,
            {DisplayName(text.file->name), text.linesRead + 1, 0,
             "the line is longer than " + std::to_string(kMaxTextLength) +
                 " bytes, more than a text can hold"},
            where);
}

}  // namespace

void OpenTextInput(std::string_view name, int number, SourcePlace where) {
  OpenTextInput(ResolveName(name, where), number, where);
}

void OpenTextInput(const ResolvedName& name, int number, SourcePlace where) {
  ClaimFileNumber(number, where);
  Fd fd(open(name.path.c_str(), O_RDONLY | OpenFlagsFor(name)));
  if (!fd) FileErrorStop(errno, FileAction::kOpen, name, where);
  OpenFile& entry = RegisterFile(number, FileKind::kTextInput, std::move(fd), name, where);
  entry.text = std::make_unique<TextInputState>();
  entry.text->file = &entry;
}

Text ReadTextLine(int number, SourcePlace where) {
  Text line;
  ReadTextLineInto(number, line, where);
  return line;
}

namespace {

// The line rule byte by byte, for the lines the fast path leaves: those meeting the
// buffer's edge and those holding a byte the rule treats specially.
[[gnu::noinline]] std::string_view ReadLineByRule(TextInputState& text, Text& line,
                                                  SourcePlace where) {
  text.lastLineAscii = false;
  text.lastLineRoom = 0;
  line.clear();
  bool afterLF = false;
  for (;;) {
    if (PeekByte(text, where) < 0) break;
    // The run of ordinary bytes up to the next CR, LF, NUL or Ctrl-Z goes in at once.
    const char* begin = text.buffer.data() + text.bufferStart;
    const char* end = text.buffer.data() + text.bufferEnd;
    const char* at = begin;
    while (at < end && !kEndsARun[static_cast<unsigned char>(*at)]) ++at;
    if (at > begin) {
      line.append(begin, at);
      text.bufferStart += static_cast<std::size_t>(at - begin);
      afterLF = false;
      if (line.size() > static_cast<std::size_t>(kMaxTextLength)) LineTooLong(text, where);
      continue;
    }
    int byte = PeekByte(text, where);
    ++text.bufferStart;
    if (byte == kCR && !afterLF) {
      if (PeekByte(text, where) == kLF) ++text.bufferStart;
      break;
    }
    afterLF = byte == kLF;
    if (byte == 0) continue;
    line += static_cast<char>(byte);
    if (line.size() > static_cast<std::size_t>(kMaxTextLength)) LineTooLong(text, where);
  }
  ++text.linesRead;
  return line;
}

[[noreturn]] void InputPastEnd(const TextInputState& text, SourcePlace where) {
  ErrorStop(kInputPastEndOfFile,
            {DisplayName(text.file->name), text.linesRead, 0, "input past the end of the file"},
            where);
}

}  // namespace

// Every line the fast path leaves: the end of the data, a buffer to be filled first,
// and the lines the rule reads byte by byte.
[[gnu::noinline]] std::string_view text_line::ReadLineOtherwise(TextInputState& text, Text& spill,
                                                                SourcePlace where) {
  if (PeekByte(text, where) < 0) InputPastEnd(text, where);
  std::string_view line;
  if (TakeLineInPlace(text, line)) return line;
  return ReadLineByRule(text, spill, where);
}

namespace {

TextInputState& TextOf(int number, SourcePlace where) {
  return *FileEntry(number, FileKind::kTextInput, where).text;
}

}  // namespace

std::string_view ReadTextLineView(int number, Text& spill, SourcePlace where) {
  return text_line::ReadLineView(TextOf(number, where), spill, where);
}

TextLineReader::TextLineReader(int number, SourcePlace where)
    : text_(&TextOf(number, where)), entry_(text_->file) {}

bool TextLineReader::AtEnd(SourcePlace where) { return PeekByte(*text_, where) < 0; }

namespace {

// Whether a line end, CR LF, stands at at: both bytes read as one word.
bool IsCrLf(const char* at) {
  constexpr auto kCrLf = std::bit_cast<std::uint16_t>(std::array<char, 2>{kCR, kLF});
  std::uint16_t pair;
  std::memcpy(&pair, at, sizeof pair);
  return pair == kCrLf;
}

// What ends TakePlainLines besides a line that is not plain.
struct PlainLineStops {
  const std::array<bool, 256>& firstByte;
  bool trailingBlank;
  bool emptyLine;

  bool AtStart(const char* begin) const {
    return (*begin == kCR && emptyLine) || firstByte[static_cast<unsigned char>(*begin)];
  }
  // at: the line's CR.
  bool AtEnd(const char* begin, const char* at) const {
    return trailingBlank && at != begin && at[-1] == kBlank;
  }
};

// TakePlainLines's rule from begin, a line's start, one line after another: gives
// where the first line not taken begins and adds the lines taken to lines.
const char* TakePlainLinesOneByOne(const char* begin, const char* end, const PlainLineStops& stops,
                                   int& lines) {
  while (begin < end && !stops.AtStart(begin)) {
    std::uint64_t seen = 0;
    const char* at = RunEnd(begin, end, seen);
    if (end - at < 2 || !IsCrLf(at) || at - begin > static_cast<std::ptrdiff_t>(kMaxTextLength)) {
      break;
    }
    if (stops.AtEnd(begin, at)) break;
    begin = at + 2;
    ++lines;
  }
  return begin;
}

bool plainLinesOneByOne = false;

#if defined(__SSE2__)
constexpr std::ptrdiff_t kBlockBytes = 64;

// Bit i set where block[i] is below 32. The four steps are written out: as a loop the
// compiler keeps, each step loads its bytes twice and shifts by a counter.
[[gnu::always_inline]] inline std::uint64_t ControlBytesOfBlock(const char* block) {
  const __m128i kBelow32 = _mm_set1_epi8(31);
  auto stepBits = [kBelow32, block](int step) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * step));
    return static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, kBelow32), bytes))));
  };
  return stepBits(0) | stepBits(1) << 16 | stepBits(2) << 32 | stepBits(3) << 48;
}

// The same rule with the bytes below 32 found for 64 bytes at once, so that a line's
// end costs a bit search rather than a scan of its own; the bytes short of a whole
// block go one line after another.
const char* TakePlainLinesByBlocks(const char* begin, const char* end, const PlainLineStops& stops,
                                   int& lines) {
  // Counted here and added on the way out: a count behind a reference stays in
  // memory, as any byte read through a char pointer might be it.
  int taken = 0;
  auto stop = [&](const char* next) {
    lines += taken;
    return next;
  };
  auto rest = [&](const char* from) { return TakePlainLinesOneByOne(from, end, stops, lines); };
  const char* block = begin;
  if (end - block < kBlockBytes) return rest(begin);
  std::uint64_t controls = ControlBytesOfBlock(block);
  for (;;) {
    // begin, a line's start, lies in the block.
    if (stops.AtStart(begin)) return stop(begin);
    std::uint64_t ahead = controls & (~0ull << (begin - block));
    const char* at = nullptr;
    for (;;) {
      while (ahead == 0) {
        block += kBlockBytes;
        if (end - block < kBlockBytes) return rest(stop(begin));
        controls = ControlBytesOfBlock(block);
        ahead = controls;
      }
      at = block + std::countr_zero(ahead);
      if (kEndsARun[static_cast<unsigned char>(*at)]) break;
      ahead &= ahead - 1;  // a tab or another ordinary byte below 32
    }
    if (end - at < 2 || !IsCrLf(at) || at - begin > static_cast<std::ptrdiff_t>(kMaxTextLength)) {
      return stop(begin);
    }
    if (stops.AtEnd(begin, at)) return stop(begin);
    begin = at + 2;
    ++taken;
    // The line end stood in the block, so the next line begins at most in the next.
    if (begin - block >= kBlockBytes) {
      block += kBlockBytes;
      if (end - block < kBlockBytes) return rest(stop(begin));
      controls = ControlBytesOfBlock(block);
    }
  }
}
#endif

}  // namespace

std::string_view TextLineReader::TakePlainLines(const std::array<bool, 256>& stopsAt,
                                                bool trailingBlankStops, int& lines,
                                                bool emptyLineStops) {
  const PlainLineStops stops{stopsAt, trailingBlankStops, emptyLineStops};
  TextInputState& text = *text_;
  lines = 0;
  if (text.atEnd || text.bufferStart >= text.bufferEnd) return {};
  const char* const first = text.buffer.data() + text.bufferStart;
  const char* const end = text.buffer.data() + text.bufferEnd;
#if defined(__SSE2__)
  const char* begin = plainLinesOneByOne ? TakePlainLinesOneByOne(first, end, stops, lines)
                                         : TakePlainLinesByBlocks(first, end, stops, lines);
#else
  const char* begin = TakePlainLinesOneByOne(first, end, stops, lines);
#endif
  text.bufferStart += static_cast<std::size_t>(begin - first);
  text.linesRead += lines;
  if (lines > 0) {
    text.lastLineAscii = false;  // not looked at
    text.lastLineRoom = 0;
  }
  return std::string_view(first, static_cast<std::size_t>(begin - first));
}

void TextLineReader::BeforeRefill(std::function<void()> call) {
  if (entry_->text.get() == text_) text_->beforeRefill = std::move(call);
}

void ReadTextLineInto(int number, Text& line, SourcePlace where) {
  std::string_view read = ReadTextLineView(number, line, where);
  if (read.data() != line.data()) line.assign(read);
}

bool AtEndOfText(int number, SourcePlace where) {
  return PeekByte(TextOf(number, where), where) < 0;
}

bool TextLineWasAscii(int number) { return TextOf(number, SourcePlace::Here()).lastLineAscii; }

int TextLinesRead(int number) { return TextOf(number, SourcePlace::Here()).linesRead; }

std::int64_t TextReadOffset(int number) {
  const TextInputState& text = TextOf(number, SourcePlace::Here());
  return text.bufferOffset + static_cast<std::int64_t>(text.bufferStart);
}

std::int64_t TextCtrlZOffset(int number) { return TextOf(number, SourcePlace::Here()).ctrlZOffset; }

int TextCtrlZLine(int number) { return TextOf(number, SourcePlace::Here()).ctrlZLine; }

const ResolvedName& TextInputName(int number) {
  return TextOf(number, SourcePlace::Here()).file->name;
}

void TakePlainLinesOneByOneForTest(bool oneByOne) { plainLinesOneByOne = oneByOne; }

void LimitTextReadsForTest(std::function<std::size_t()> nextReadSize) {
  textReadLimit = std::move(nextReadSize);
}

}  // namespace heraldn
