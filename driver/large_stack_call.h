#ifndef NETFOLD_DRIVER_LARGE_STACK_CALL_H
#define NETFOLD_DRIVER_LARGE_STACK_CALL_H

/// Calls `body(data)` on this thread, but on a stack of
/// exploring_thread_stack_size() mapped for the call (see
/// start_large_stack_thread for why the run needs one). Staying on the
/// thread keeps the call on the main malloc arena, whose heap grows by the
/// page and so stays within the memory bound to the page. Builds under a
/// sanitizer, which must know every stack, call on a thread of their own
/// instead. False, nothing called, when no such stack could be had.
bool call_on_large_stack(void (*body)(void*), void* data);

#endif
