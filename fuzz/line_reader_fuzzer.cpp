// Arbitrary bytes as a text input file, read line by line while AtEndOfText says
// there is more, and compared with a plain model of the line rules that walks the
// bytes one by one. The reads of the file arrive in pieces of the sizes the input
// names, so line ends, NULs and Ctrl-Z meet the edges of the read buffer anywhere.
//
// Input: a first byte (low three bits: how many read sizes follow; bit 3: ask
// AtEndOfText twice each time; high four bits all set, in one input of sixteen,
// since it is slow: repeat the text past the longest line, 32767 bytes), the read
// sizes (a byte b asks for b + 1 bytes, or (b + 1) * 512 for a repeated text, 255
// for a whole buffer), then the file's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/report/run_error.h"

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr std::size_t kMaxLine = 32767;
constexpr std::size_t kRepeatedLength = 32800;
// Byte-sized reads of a long text would cost a system call a byte.
constexpr std::size_t kLongReadUnit = 512;

// The line rules, byte by byte, over everything before the first Ctrl-Z.
class LineModel {
 public:
  explicit LineModel(std::string_view bytes)
      : data_(bytes.substr(0, bytes.find(heraldn::kCtrlZ))) {}

  bool AtEnd() const { return at_ >= data_.size(); }

  // The next line, or nothing when it is longer than a text may be.
  std::optional<std::string> Next() {
    std::string line;
    bool afterLF = false;
    while (at_ < data_.size()) {
      char byte = data_[at_++];
      if (byte == kCR && !afterLF) {
        if (at_ < data_.size() && data_[at_] == kLF) ++at_;
        break;
      }
      afterLF = byte == kLF;
      if (byte != 0) line += byte;
    }
    if (line.size() > kMaxLine) return std::nullopt;
    return line;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

std::string directory;
std::string fileName;
std::vector<std::size_t> readSizes;
std::size_t nextReadSize = 0;

int ErrorOfRead(std::string& line) {
  try {
    line = heraldn::ReadTextLine(1);
  } catch (const heraldn::RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/heraldn-line-reader-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  directory = pattern;
  fileName = directory + "/lines.txt";
  std::atexit([] {
    unlink(fileName.c_str());
    rmdir(directory.c_str());
  });
  heraldn::LimitTextReadsForTest([] {
    if (readSizes.empty()) return std::size_t{0};
    return readSizes[nextReadSize++ % readSizes.size()];
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t header = data[0];
  std::size_t sizeCount = header & 7;
  const bool askTwice = (header & 8) != 0;
  const bool repeat = (header & 0xF0) == 0xF0;
  if (size < 1 + sizeCount) return 0;
  readSizes.clear();
  nextReadSize = 0;
  for (std::size_t i = 0; i < sizeCount; ++i) {
    std::uint8_t b = data[1 + i];
    readSizes.push_back(b == 255 ? 0 : (std::size_t{b} + 1) * (repeat ? kLongReadUnit : 1));
  }
  std::string bytes(reinterpret_cast<const char*>(data) + 1 + sizeCount, size - 1 - sizeCount);
  if (repeat && !bytes.empty()) {
    std::string once = bytes;
    while (bytes.size() < kRepeatedLength) bytes += once;
  }
  WriteWholeFile(fileName.c_str(), bytes);

  LineModel model(bytes);
  heraldn::OpenTextInput(fileName, 1);
  for (;;) {
    bool atEnd = heraldn::AtEndOfText(1);
    if (askTwice && heraldn::AtEndOfText(1) != atEnd) __builtin_trap();
    if (atEnd != model.AtEnd()) __builtin_trap();
    std::string line;
    if (atEnd) {
      // Past the end a read stops with error 62, and the end stays the end.
      if (ErrorOfRead(line) != heraldn::kInputPastEndOfFile) __builtin_trap();
      if (!heraldn::AtEndOfText(1)) __builtin_trap();
      break;
    }
    std::optional<std::string> expected = model.Next();
    int error = ErrorOfRead(line);
    if (!expected) {
      if (error != heraldn::kIllegalFunctionCall) __builtin_trap();
      break;
    }
    if (error != 0 || line != *expected) __builtin_trap();
  }
  heraldn::CloseFile(1);
  return 0;
}
