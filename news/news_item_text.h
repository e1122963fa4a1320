// The form in which items are written to news.txt: the three header lines trimmed of
// blanks, each body line trimmed at its end, then the separator text, every line
// ending in CR LF (NUL CR LF after an LF). The maintenance writes the items it keeps
// and moves in it, and an item added to news.txt goes in the same form, so the
// import reads them alike.
#pragma once

#include <span>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

inline constexpr std::string_view kItemLineEnd = "\r\n";
// A CR right after an LF is part of the line when read, so a line whose last byte is
// LF would run on into the next one: a NUL, which reading drops, stands between.
inline constexpr std::string_view kItemLineEndAfterLF{"\0\r\n", 3};
// What ends a written line, for it to read back as itself.
inline std::string_view ItemLineEnd(std::string_view written) {
  return !written.empty() && written.back() == '\n' ? kItemLineEndAfterLF : kItemLineEnd;
}

// An item's three header lines.
struct ItemHeaderTexts {
  std::string_view dateLine;
  std::string_view expiryLine;
  std::string_view headline;
};

// A line as written, without its CR LF.
inline std::string_view WrittenHeaderLine(std::string_view line) { return TrimView(line); }
inline std::string_view WrittenBodyLine(std::string_view line) { return TrimRightView(line); }
// The header lines as written; the bulletins of a rewritten news.txt show these.
inline ItemHeaderTexts WrittenHeader(const ItemHeaderTexts& header) {
  return {WrittenHeaderLine(header.dateLine), WrittenHeaderLine(header.expiryLine),
          WrittenHeaderLine(header.headline)};
}

// Writes one item, line by line, to out. The item comes from source:
//   source.Header()              the three header lines as they came;
//   source.NextBodyLine(line)    the next body line, or false once the body has
//                                ended, line then holding the separator line as it
//                                came (or the separator itself);
//   source.HeaderInWrittenForm(), source.BodyLinesInWrittenForm()
//                                bytes the source holds already in the written form,
//                                CR LF included, to be taken whole (else empty).
// out takes what is written:
//   out.Write(written)           a line written anew;
//   out.Line(given, written)     a line as it came and as written: out writes written
//                                and its CR LF, or copies given where it already
//                                stands so;
//   out.Written(bytes)           lines in the written form, CR LF included.
template <typename Source, typename Out>
inline void WriteItemText(Source& source, const Text& separator, Out& out) {
  const ItemHeaderTexts header = source.Header();
  if (std::string_view asWritten = source.HeaderInWrittenForm(); !asWritten.empty()) {
    out.Written(asWritten);
  } else {
    const ItemHeaderTexts written = WrittenHeader(header);
    out.Write(written.dateLine);
    out.Write(written.expiryLine);
    out.Write(written.headline);
  }
  std::string_view line;
  for (;;) {
    if (std::string_view asWritten = source.BodyLinesInWrittenForm(); !asWritten.empty()) {
      out.Written(asWritten);
    }
    if (!source.NextBodyLine(line)) break;
    out.Line(line, WrittenBodyLine(line));
  }
  out.Line(line, separator);
}

// The item, written, appended to text: how an item given as its texts goes into
// news.txt.
void AppendItemText(Text& text, const ItemHeaderTexts& header,
                    std::span<const std::string_view> bodyLines, const Text& separator);

}  // namespace heraldn
