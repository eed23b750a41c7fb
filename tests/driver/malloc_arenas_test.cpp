// The run's large stack and the malloc arenas of its threads.

#include "driver/large_stack_call.h"
#include "driver/malloc_arenas.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>

namespace {

// Takes about `depth` KiB of stack, far past the 8 MiB a process starts
// with for the depth below, and returns `depth`.
std::size_t use_stack(std::size_t depth) {
  volatile char frame[1024];
  if (depth == 0) return 0;
  frame[depth % sizeof(frame)] = 1;
  return use_stack(depth - 1) + static_cast<std::size_t>(frame[depth % sizeof(frame)]);
}

struct deep_call {
  std::size_t depth;
  std::size_t result = 0;
  bool main_arena = false;
};

void run_deep_call(void* data) {
  auto& call = *static_cast<deep_call*>(data);
  call.result = use_stack(call.depth);
  call.main_arena = allocates_from_the_main_arena();
}

TEST(LargeStackCall, TheBodyHasFarMoreStackThanTheProcessStartsWith) {
  deep_call call{64 * 1024};
  ASSERT_TRUE(call_on_large_stack(run_deep_call, &call));
  EXPECT_EQ(call.result, call.depth);
#ifndef NETFOLD_SANITIZED_BUILD  // there the body has a thread of its own
  EXPECT_TRUE(call.main_arena) << "the body left the thread, and so the main arena";
#endif
}

#ifndef NETFOLD_SANITIZED_BUILD  // the sanitizers bring an allocator of their own
void* report_arena(void* data) {
  *static_cast<bool*>(data) = allocates_from_the_main_arena();
  return nullptr;
}

TEST(MallocArenas, TheMainThreadUsesTheMainArenaAndAThreadAllowedOneItsOwn) {
  EXPECT_TRUE(allocates_from_the_main_arena());
  allow_malloc_arenas_for(2);
  bool main_arena = true;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, report_arena, &main_arena), 0);
  pthread_join(thread, nullptr);
  EXPECT_FALSE(main_arena);
}
#endif

}  // namespace
