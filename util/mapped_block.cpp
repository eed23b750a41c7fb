/*
 * Maps a block on construction and unmaps it on destruction.
 */
#include "util/mapped_block.h"

#include <new>

#include <sys/mman.h>

// mmap rejects a length of zero, hence at least one byte.
mapped_block::mapped_block(std::size_t bytes) : length(bytes > 0 ? bytes : 1) {
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  memory = mapping;
}

mapped_block::~mapped_block() {
  if (memory != nullptr) munmap(memory, length);
}
