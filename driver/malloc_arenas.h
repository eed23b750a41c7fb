#ifndef NETFOLD_DRIVER_MALLOC_ARENAS_H
#define NETFOLD_DRIVER_MALLOC_ARENAS_H

// The malloc arenas of the process. The run allocates from the main arena,
// which grows by the page and so stays within the memory bound; threads
// that expand states take one arena each: sharing one, they spent more
// time waiting for its lock than allocating.

#include <cstddef>

/// One arena for the whole process, until threads are allowed their own.
void use_one_malloc_arena();

/// Lets each of up to `threads` threads take an arena of its own. Only the
/// first call before any thread but the first allocates counts: the
/// allocator fixes the number of arenas then.
void allow_malloc_arenas_for(std::size_t threads);

/// Whether the allocations of the calling thread come from the main arena.
bool allocates_from_the_main_arena();

/// Called first thing on a thread that expands states: when the thread
/// took an arena of its own, raises the address-space cap by what the arena
/// reserves ahead of its use, so that its reservation does not count
/// against the memory bound.
void make_room_for_this_thread_s_malloc_arena();

/// Gives the memory free in every arena back to the system, as after a
/// thread that held much of it stopped.
void give_free_memory_back();

#endif
