/*
 * Runs a callback to its end on a second stack, then returns to the caller. The usual build maps
 * memory and switches contexts within the thread, while the sanitized build starts a thread and
 * joins it. In both, the callback and its data sit in the caller's frame, which outlives the call.
 */
#include "driver/large_stack_call.h"

#ifdef NETFOLD_SANITIZED_BUILD
#include "driver/large_stack_thread.h"
#else
#include "driver/memory_limit.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace {

struct large_stack_body {
  void (*body)(void*);
  void* data;
};

#ifdef NETFOLD_SANITIZED_BUILD

void* run_body(void* data) {
  const large_stack_body& call = *static_cast<large_stack_body*>(data);
  call.body(call.data);
  return nullptr;
}

bool call_with_stack_of_its_own(large_stack_body& call) {
  pthread_t thread;
  if (!start_large_stack_thread(run_body, &call, thread)) return false;
  pthread_join(thread, nullptr);
  return true;
}

#else

// makecontext passes int arguments only: the body goes through here.
thread_local large_stack_body* body_to_run = nullptr;

// Both fields are read before the body starts, so a nested call that resets the pointer does not
// disturb this one.
void run_body_to_run() { body_to_run->body(body_to_run->data); }

bool call_with_stack_of_its_own(large_stack_body& call) {
  const std::size_t size = exploring_thread_stack_size();
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
  if (stack == MAP_FAILED) return false;
  // The lowest page stays unmapped in effect, so that running past the
  // stack faults rather than writing over whatever lies below it.
  mprotect(stack, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
  ucontext_t caller, callee;
  if (getcontext(&callee) != 0) {
    munmap(stack, size);
    return false;
  }
  callee.uc_stack.ss_sp = stack;
  callee.uc_stack.ss_size = size;
  // When the body returns, control resumes here, as if swapcontext had returned 0.
  callee.uc_link = &caller;
  body_to_run = &call;
  makecontext(&callee, run_body_to_run, 0);
  const bool called = swapcontext(&caller, &callee) == 0;
  body_to_run = nullptr;
  munmap(stack, size);
  return called;
}

#endif

}  // namespace

bool call_on_large_stack(void (*body)(void*), void* data) {
  large_stack_body call{body, data};
  return call_with_stack_of_its_own(call);
}
