#ifndef NETFOLD_UTIL_MAPPED_BLOCK_H
#define NETFOLD_UTIL_MAPPED_BLOCK_H

// Zero-filled memory mapped from the system for itself and unmapped with
// the block. Memory freed to malloc stays with the arena of the thread that
// held it, so that every expanding thread keeps the most its largest state
// ever took; a block goes back to the system the moment it is freed.

#include <cstddef>
#include <utility>

class mapped_block {
 public:
  /// A block of at least `bytes` bytes; throws std::bad_alloc when the
  /// system refuses it.
  explicit mapped_block(std::size_t bytes);
  ~mapped_block();
  mapped_block(mapped_block&& other) noexcept { swap(other); }
  mapped_block& operator=(mapped_block&& other) noexcept {
    swap(other);
    return *this;
  }
  mapped_block(const mapped_block&) = delete;
  mapped_block& operator=(const mapped_block&) = delete;

  void* data() const { return memory; }

 private:
  void swap(mapped_block& other) noexcept {
    std::swap(memory, other.memory);
    std::swap(length, other.length);
  }
  void* memory = nullptr;
  std::size_t length = 0;
};

#endif
