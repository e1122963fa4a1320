// Arbitrary bytes as a number text. TextNumber must read any text without fault, and
// what it gives must agree with the rules that hold for every text: a text without
// a digit reads as 0, blanks, tabs and LFs before the number change nothing, only
// the first 128 characters after them count, a leading minus negates a number that
// starts with a digit, and a "&" number is whole. RoundToInt16 of the result either
// gives the nearest integer (halves to even) or stops with error 6, exactly when
// that integer lies outside -32768..32767.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/report/run_error.h"
#include "support/text/number.h"

namespace {

constexpr std::size_t kWindow = 128;

bool IsLeading(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Both the same number, or both not a number.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void CheckRounding(double value) {
  const bool inRange = value >= -32768.5 && value < 32767.5;
  try {
    const std::int16_t rounded = heraldn::RoundToInt16(value);
    if (!inRange) __builtin_trap();
    const double distance = std::fabs(rounded - value);
    if (distance > 0.5) __builtin_trap();
    if (distance == 0.5 && rounded % 2 != 0) __builtin_trap();
  } catch (const heraldn::RunError& error) {
    if (error.number() != heraldn::kOverflow || inRange) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = heraldn::TextNumber(text);

  std::size_t start = 0;
  while (start < text.size() && IsLeading(text[start])) ++start;
  const std::string_view number = text.substr(start);
  const bool based = !number.empty() && number[0] == '&';

  if (based) {
    if (value != std::floor(value)) __builtin_trap();
    if (value < -32768 || (value > 32767 && value < 65536)) __builtin_trap();
  } else {
    bool anyDigit = false;
    for (char c : number.substr(0, kWindow)) anyDigit = anyDigit || IsDigit(c);
    if (!anyDigit && value != 0) __builtin_trap();
    if (std::isnan(value)) __builtin_trap();
  }
  bool anyHexDigit = false;
  for (char c : number.substr(0, kWindow)) anyHexDigit = anyHexDigit || IsHexDigit(c);
  if (!anyHexDigit && value != 0) __builtin_trap();

  // Only the window after the leading blanks counts, wherever the text ends.
  if (!Same(value, heraldn::TextNumber(text.substr(0, start + kWindow)))) __builtin_trap();
  if (!Same(value, heraldn::TextNumber(number))) __builtin_trap();
  for (const char* lead : {" ", "\t", "\n", " \t\n"}) {
    if (!Same(value, heraldn::TextNumber(std::string(lead) + std::string(text)))) __builtin_trap();
  }
  if (!number.empty() && IsDigit(number[0]) && number.size() < kWindow) {
    if (!Same(-value, heraldn::TextNumber("-" + std::string(number)))) __builtin_trap();
  }

  CheckRounding(value);
  return 0;
}
