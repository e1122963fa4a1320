#include "support/text/number.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/report/run_error.h"

namespace heraldn {

namespace {

constexpr std::size_t kNumberWindow = 128;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSkippedInside(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  return value < base ? value : -1;
}

// text starts just after the "&".
double BasedNumber(std::string_view text) {
  int base = 8;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  double value = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    value = value * base + digit;
  }
  if (value < 65536 && value >= 32768) value -= 65536;
  return value;
}

double DecimalNumber(std::string_view text) {
  // Gathers the number's characters without the skipped ones, then converts once.
  std::string clean;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsSkippedInside(text[i])) ++i;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
  bool anyDigit = false;
  bool point = false;
  // Skipping starts inside the number: a CR before its first character is none of
  // the blanks, tabs and LFs that may lead it.
  for (bool inside = !clean.empty();; inside = true) {
    if (inside) skip();
    if (i >= text.size()) break;
    char c = text[i];
    if (IsDigit(c)) {
      clean += c;
      anyDigit = true;
    } else if (c == '.' && !point) {
      clean += c;
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (!anyDigit) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    std::string exponent;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    bool exponentDigit = false;
    for (;;) {
      skip();
      if (i >= text.size() || !IsDigit(text[i])) break;
      exponent += text[i++];
      exponentDigit = true;
    }
    if (exponentDigit) clean += "e" + exponent;
  }
  return std::strtod(clean.c_str(), nullptr);
}

}  // namespace

double TextNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  std::string_view window = text.substr(start, kNumberWindow);
  if (!window.empty() && window[0] == '&') return BasedNumber(window.substr(1));
  return DecimalNumber(window);
}

namespace {

// Halves go to the even neighbour, as in the default rounding mode: adding and taking
// away 2^52 leaves no fraction bits. Done here rather than by nearbyint, whose libm
// each run would have to load for this alone.
double RoundHalfToEven(double value) {
  constexpr double kNoFractionBits = 0x1p52;
  if (!(std::fabs(value) < kNoFractionBits)) return value;
  const double shift = value < 0 ? -kNoFractionBits : kNoFractionBits;
  return (value + shift) - shift;
}

}  // namespace

std::int16_t RoundToInt16(double value) {
  double rounded = RoundHalfToEven(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) ErrorStop(kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace heraldn
