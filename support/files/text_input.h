// Text input: files read as lines. CR ends a line and an LF right after it belongs
// to the line end; an LF is an ordinary character, and so is a CR directly after
// one; NUL bytes are dropped; the first Ctrl-Z ends the data like the physical end.
// Lines count from 1 as they are read, which is how diagnostics name them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "support/access/file_names.h"
#include "support/files/text_line_in_place.h"
#include "support/report/source_place.h"
#include "support/text/text.h"

namespace heraldn {

// Text input is read through a buffer of this many bytes.
inline constexpr std::size_t kTextReadBufferBytes = 128 * 1024;

// No such file: error 53; a directory of the path missing: 76; refused: 70 or 75;
// a directory in its place: 75.
void OpenTextInput(std::string_view name, int number, SourcePlace where = SourcePlace::Here());
void OpenTextInput(const ResolvedName& name, int number, SourcePlace where = SourcePlace::Here());
// The next line; no data left: error 62; a line over 32767 bytes: error 5.
Text ReadTextLine(int number, SourcePlace where = SourcePlace::Here());
// The same into line, whose storage is reused from line to line.
void ReadTextLineInto(int number, Text& line, SourcePlace where = SourcePlace::Here());
// The same as a view, valid until the next read of the file: into the read buffer
// where the line stands there whole, else into spill.
std::string_view ReadTextLineView(int number, Text& spill, SourcePlace where = SourcePlace::Here());
bool AtEndOfText(int number, SourcePlace where = SourcePlace::Here());

struct OpenFile;

// One open text input read line by line from one place: its entry is looked up
// once, not for every line. Valid for as long as the file stays open.
class TextLineReader {
 public:
  explicit TextLineReader(int number, SourcePlace where = SourcePlace::Here());
  // ReadTextLineView, AtEndOfText, TextLineWasAscii and TextLinesRead of the file.
  // Inline: it runs for every line of a file.
  [[gnu::always_inline]] std::string_view ReadView(Text& spill,
                                                   SourcePlace where = SourcePlace::Here()) {
    return text_line::ReadLineView(*text_, spill, where);
  }
  bool AtEnd(SourcePlace where = SourcePlace::Here());
  bool LastLineAscii() const { return text_->lastLineAscii; }
  // The bytes that may be read from the start of the last line read: those in the
  // read buffer from there on when the line was seen where it stands, else 0. Valid
  // until the next read.
  std::size_t LastLineRoom() const { return text_->lastLineRoom; }
  int LinesRead() const { return text_->linesRead; }
  // The bytes read into the buffer and not yet taken as lines.
  std::string_view BufferedBytes() const {
    return std::string_view(text_->buffer.data() + text_->bufferStart,
                            text_->bufferEnd - text_->bufferStart);
  }
  // The file offset of a byte the read buffer holds, such as one of a view the
  // reader gave; valid until the next read, like the view.
  std::int64_t FileOffsetOf(const char* byte) const {
    return text_->bufferOffset + (byte - text_->buffer.data());
  }
  // Takes the lines that follow in the buffer, where they stand, as long as each is
  // plain: ordinary bytes (a tab among them) ending in CR LF, with emptyLineStops not
  // empty, its first byte not one that stops, and with trailingBlankStops not ending
  // in a blank. The first other line stays unread, and nothing is read into the
  // buffer. Gives the bytes taken, CR LF included, valid until the next read; lines,
  // how many.
  std::string_view TakePlainLines(const std::array<bool, 256>& stopsAt, bool trailingBlankStops,
                                  int& lines, bool emptyLineStops = true);
  // Has call run just before the read buffer takes new bytes, while the views of the
  // lines read from it still hold. Dropping it is safe after the close as well.
  void BeforeRefill(std::function<void()> call);

 private:
  TextInputState* text_;
  // The table's entry, which outlives the state: a hook dropped after the close
  // finds no state there.
  const OpenFile* entry_;
};

// Whether the last line read is known to hold no byte above 127; false when that
// is not known.
bool TextLineWasAscii(int number);
// The number of lines read so far, so the last line read has this number.
int TextLinesRead(int number);
// The file offset of the next byte to be read: after a line, where the next begins.
std::int64_t TextReadOffset(int number);
// The file offset of the Ctrl-Z that ended the data, or -1 when none has been met.
std::int64_t TextCtrlZOffset(int number);
// The line in which that Ctrl-Z stands.
int TextCtrlZLine(int number);
// The name of the open text input, as resolved when it was opened.
const ResolvedName& TextInputName(int number);

// For tests: each read() of a text input asks for at most the size the function
// gives (0 or more than the buffer: the whole buffer), so that lines meet the
// buffer's edges anywhere. An empty function lifts the limit.
void LimitTextReadsForTest(std::function<std::size_t()> nextReadSize);

// For tests: TakePlainLines looks for each line's end on its own, as it does without
// SSE2, instead of 64 bytes at a time.
void TakePlainLinesOneByOneForTest(bool oneByOne);

}  // namespace heraldn
