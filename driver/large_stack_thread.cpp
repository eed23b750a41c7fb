/*
 * Sizes the stack and creates the thread while the interrupting signals are held back: a new
 * thread inherits its creator's signal mask, so it starts with them blocked.
 */
#include "driver/large_stack_thread.h"

#include "driver/interrupt_cleanup.h"
#include "driver/memory_limit.h"

bool start_large_stack_thread(void* (*body)(void*), void* data, pthread_t& thread) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const interrupt_signals_held held;
  const bool started = pthread_attr_setstacksize(&attributes, exploring_thread_stack_size()) == 0 &&
                       pthread_create(&thread, &attributes, body, data) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}
