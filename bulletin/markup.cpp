#include "bulletin/markup.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bulletin/ansi_colour.h"
#include "config/configuration.h"
#include "support/report/diagnostics.h"
#include "support/text/fixed_field.h"
#include "support/text/padded_field.h"

namespace heraldn {

namespace {

constexpr std::size_t kMarkupLength = 4;

// The "{" bytes of a line found by searching it.
struct SearchedBraces {
  std::string_view line;
  std::size_t FirstFrom(std::size_t start) const {
    const void* brace = std::memchr(line.data() + start, kMarkupStart, line.size() - start);
    return brace == nullptr
               ? line.size()
               : static_cast<std::size_t>(static_cast<const char*>(brace) - line.data());
  }
};

// The position of the next markup from start on, or the length of the line, with the
// line's "{" bytes found by braces (SearchedBraces, or a body slot's ByteMask). The
// text before it holds no markup and is copied as one piece.
// Inline, so that a slot's scan costs no call per markup.
template <typename Braces>
[[gnu::always_inline]] inline std::size_t NextMarkup(std::string_view line, std::size_t start,
                                                     const Braces& braces) {
  while (start < line.size()) {
    const std::size_t at = braces.FirstFrom(start);
    if (at >= line.size()) break;
    if (at + 3 < line.size() && line[at + 3] == '}') return at;
    start = at + 1;
  }
  return line.size();
}

std::size_t NextMarkup(std::string_view line, std::size_t start) {
  return NextMarkup(line, start, SearchedBraces{line});
}

// The sequences the pairs give: "10" to "15" at 0 to 5 with their codes from the
// colour table, and at 6 the reset (code 0) of a pair that names no colour. Of the
// colour numbers only "10" to "15" have two characters, so every other pair names
// none.
struct PairSequences {
  std::array<Text, 7> sequences;
  std::array<bool, 6> named{};
  std::size_t longest = 0;
};

const PairSequences& PairSequenceTable() {
  static const PairSequences table = [] {
    PairSequences made;
    for (int i = 0; i < 7; ++i) {
      std::int16_t code = 0;
      if (i < 6) {
        const char number[2] = {'1', static_cast<char>('0' + i)};
        code = ColorNumberToCode(std::string_view(number, 2));
        made.named[i] = code != 0;
      }
      made.sequences[i] = AnsiColorSequence(code);
      made.longest = std::max(made.longest, made.sequences[i].size());
    }
    return made;
  }();
  return table;
}

// The index in the pair table of the sequence a pair other than "**" gives, named
// being the table's.
int PairIndex(const std::array<bool, 6>& named, std::string_view pair) {
  if (pair[0] != '1' || pair[1] < '0' || pair[1] > '5') return 6;
  int index = pair[1] - '0';
  return named[static_cast<std::size_t>(index)] ? index : 6;
}

// What a markup's pair gives: the main text colour for "**", else its index in the
// pair table, noting in allNamed a pair that names no colour.
constexpr int kMainColour = -1;
[[gnu::always_inline]] inline int MarkupSequenceIndex(std::string_view pair,
                                                      const std::array<bool, 6>& named,
                                                      bool& allNamed) {
  if (pair == "**") return kMainColour;
  const int index = PairIndex(named, pair);
  if (index == 6) allNamed = false;
  return index;
}

}  // namespace

std::size_t MaxConvertedBytes(std::size_t lineBytes, std::size_t mainBytes) {
  return lineBytes + lineBytes / kMarkupLength * std::max(mainBytes, PairSequenceTable().longest);
}

char* PutConvertedMarkup(char* at, std::string_view line, std::string_view mainSequence,
                         bool& allNamed) {
  std::size_t from = 0;
  while (from < line.size()) {
    std::size_t markup = NextMarkup(line, from);
    at = PutBytes(at, line.substr(from, markup - from));
    if (markup == line.size()) break;
    const int index =
        MarkupSequenceIndex(line.substr(markup + 1, 2), PairSequenceTable().named, allNamed);
    at =
        PutBytes(at, index == kMainColour ? mainSequence
                                          : std::string_view(PairSequenceTable().sequences[index]));
    from = markup + kMarkupLength;
  }
  return at;
}

char* PutWithoutMarkup(char* at, std::string_view line) {
  std::size_t from = 0;
  while (from < line.size()) {
    std::size_t markup = NextMarkup(line, from);
    at = PutBytes(at, line.substr(from, markup - from));
    from = markup + kMarkupLength;
  }
  return at;
}

namespace {

constexpr std::size_t kSlotWidth = FixedField<90>::kWidth;
constexpr std::size_t kMove = 16;

// A slot copied where a move of sixteen bytes from any of its positions stays inside.
struct SlotCopy {
  explicit SlotCopy(const char* slot) {
    std::memcpy(bytes.data(), slot, kSlotWidth);
    std::memset(bytes.data() + kSlotWidth, 0, bytes.size() - kSlotWidth);
  }
  std::array<char, kSlotWidth + kMove> bytes;
};

// Count bytes from a copy, sixteen at a time: up to fifteen more are written.
char* PutRun(char* at, const char* from, std::size_t count) {
  for (std::size_t moved = 0; moved < count; moved += kMove) {
    std::memcpy(at + moved, from + moved, kMove);
  }
  return at + count;
}

char* PutSequence(char* at, const PaddedSequence& sequence) {
  std::memcpy(at, sequence.bytes.data(), kMove);
  return at + sequence.size;
}

const std::array<PaddedSequence, 7>& PaddedPairSequences() {
  static const std::array<PaddedSequence, 7> padded = [] {
    const PairSequences& pairs = PairSequenceTable();
    auto make = [&pairs](auto... index) {
      return std::array<PaddedSequence, 7>{PaddedSequence(pairs.sequences[index])...};
    };
    return make(0, 1, 2, 3, 4, 5, 6);
  }();
  return padded;
}

// The markup of a slot's text by NextMarkup, the slot's "{" bytes found at once;
// putMarkup(at, pair) puts what a markup of that pair gives.
template <typename PutMarkup>
char* PutSlotMarkup(char* at, const char* slot, std::size_t length, PutMarkup putMarkup) {
  const SlotCopy copy(slot);
  const std::string_view text(copy.bytes.data(), length);
  const ByteMask braces = WantedBytes<kSlotWidth>(copy.bytes.data(), kMarkupStart);
  std::size_t from = 0;
  while (from < length) {
    const std::size_t markup = NextMarkup(text, from, braces);
    at = PutRun(at, text.data() + from, markup - from);
    if (markup == length) break;
    at = putMarkup(at, text.substr(markup + 1, 2));
    from = markup + kMarkupLength;
  }
  return at;
}

}  // namespace

PaddedSequence::PaddedSequence(std::string_view sequence) : size(sequence.size()) {
  std::copy(sequence.begin(), sequence.end(), bytes.begin());
}

SlotMarkup::SlotMarkup(std::string_view mainSequence)
    : main_(mainSequence), pairs_(PaddedPairSequences()), named_(PairSequenceTable().named) {}

char* SlotMarkup::PutMainSequence(char* at) const { return PutSequence(at, main_); }

char* SlotMarkup::PutConverted(char* at, const char* slot, std::size_t length,
                               bool& allNamed) const {
  return PutSlotMarkup(at, slot, length, [&](char* to, std::string_view pair) {
    const int index = MarkupSequenceIndex(pair, named_, allNamed);
    return PutSequence(to, index == kMainColour ? main_ : pairs_[static_cast<std::size_t>(index)]);
  });
}

char* SlotMarkup::PutWithout(char* at, const char* slot, std::size_t length) {
  return PutSlotMarkup(at, slot, length, [](char* to, std::string_view /*pair*/) { return to; });
}

bool AppendConvertedMarkup(Text& out, std::string_view line, std::int16_t mainTextColor) {
  Text mainSequence = AnsiColorSequence(mainTextColor);
  std::size_t old = out.size();
  out.resize(old + MaxConvertedBytes(line.size(), mainSequence.size()));
  bool allNamed = true;
  char* end = PutConvertedMarkup(out.data() + old, line, mainSequence, allNamed);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return allNamed;
}

void AppendWithoutMarkup(Text& out, std::string_view line) {
  std::size_t old = out.size();
  out.resize(old + line.size());
  char* end = PutWithoutMarkup(out.data() + old, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string_view FirstMarkupNamingNoColour(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t markup = NextMarkup(line, at);
    if (markup == line.size()) break;
    std::string_view colour = line.substr(markup + 1, 2);
    bool named = true;
    MarkupSequenceIndex(colour, PairSequenceTable().named, named);
    if (!named) {
      return line.substr(markup, kMarkupLength);
    }
    at = markup + kMarkupLength;
  }
  return {};
}

Text ConvertColourMarkup(std::string_view line, std::int16_t mainTextColor) {
  Text result;
  AppendConvertedMarkup(result, line, mainTextColor);
  return result;
}

Text RemoveColourMarkup(std::string_view line) {
  Text result;
  AppendWithoutMarkup(result, line);
  return result;
}

std::string MarkupNamingNoColourMessage(int item, std::string_view markup) {
  return "item " + std::to_string(item) + ": the colour markup " + Quoted(markup) +
         " names no colour (only {10} to {15} and {**} do), so it resets the colour";
}

}  // namespace heraldn
