// Memory for read() and pread() to fill, starting on a 64-byte boundary: the kernel
// copies into memory off a 32-byte boundary several times more slowly on some
// processors (measured six times on the AMD EPYC of the benchmark).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace heraldn {

class ReadBuffer {
 public:
  static constexpr std::size_t kAlignment = 64;

  ReadBuffer() = default;
  // Left uninitialised: the reads fill it.
  explicit ReadBuffer(std::size_t size)
      : bytes_(static_cast<char*>(::operator new[](size, std::align_val_t{kAlignment}))),
        size_(size) {}

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Release {
    void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<char[], Release> bytes_;
  std::size_t size_ = 0;
};

}  // namespace heraldn
