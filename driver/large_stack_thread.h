#ifndef NETFOLD_DRIVER_LARGE_STACK_THREAD_H
#define NETFOLD_DRIVER_LARGE_STACK_THREAD_H

#include <pthread.h>

/// Starts `body(data)` on a thread whose stack is exploring_thread_stack_size():
/// the BDD operations and the reader recurse once per variable or per
/// equation on a chain, so a netlist with hundreds of thousands of signals
/// may need more than the 8 MiB a process starts with; the pages cost
/// nothing until touched. The interrupting signals are blocked on the new
/// thread, which unblocks them itself if it is to take them; the caller's
/// are left as they were. False when no such thread could be started.
bool start_large_stack_thread(void* (*body)(void*), void* data, pthread_t& thread);

#endif
