#include "driver/malloc_arenas.h"

#include "driver/memory_limit.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The arenas allowed so far, the main one included.
std::size_t arenas_allowed = 1;

// A thread's arena maps its heap in reservations of this size, of which
// only what it fills becomes resident.
constexpr std::uint64_t arena_reservation = std::uint64_t(64) << 20;

}  // namespace

void use_one_malloc_arena() {
  arenas_allowed = 1;
  mallopt(M_ARENA_MAX, 1);
}

void allow_malloc_arenas_for(std::size_t threads) {
  if (threads + 1 <= arenas_allowed) return;
  arenas_allowed = threads + 1;
  mallopt(M_ARENA_MAX, static_cast<int>(arenas_allowed));
}

namespace {

// Whether `address` lies in the heap the program break extends, the main
// arena's.
bool in_main_heap(const void* address) {
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() < 6 || line.compare(line.size() - 6, 6, "[heap]") != 0) continue;
    std::istringstream range(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    if (range >> std::hex >> start >> dash >> end && start <= where && where < end) return true;
  }
  return false;
}

}  // namespace

// The first allocation of a thread chooses its arena.
bool allocates_from_the_main_arena() {
  void* probe = std::malloc(1);
  if (probe == nullptr) return true;
  const bool main_arena = in_main_heap(probe);
  std::free(probe);
  return main_arena;
}

// A thread denied an arena of its own (the cap left no room for one)
// shares the main arena, and leaves the room to it.
void make_room_for_this_thread_s_malloc_arena() {
  if (arenas_allowed > 1 && !allocates_from_the_main_arena()) allow_reserved_address_space(arena_reservation);
}

void give_free_memory_back() { malloc_trim(0); }
