#include "driver/batch_scheduling.h"

#include "automaton/state_batch.h"
#include "driver/batch_transport.h"
#include "driver/memory_limit.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <new>
#include <utility>

bool memory_runs_short() {
  const std::uint64_t bound = memory_bound_in_effect();
  return bound > 0 && resident_memory() > bound / 2;
}

// The results come back in state order and are taken as the run's thread
// would have expanded the states itself, so that the numbers, the
// transitions and the messages are the same.
batches_end expand_on_workers(state_numbering& numbering, batch_result_reader& reader, batch_transport& workers,
                              bool alone_when_memory_runs_short) {
  std::deque<std::size_t> batch_ends;
  std::size_t sent = numbering.states_expanded();
  // Batches grow while their results stay small: a batch of states with
  // thousands of transitions each would otherwise hold a lot of text.
  constexpr std::size_t result_bytes_per_batch = std::size_t(4) << 20;
  constexpr std::size_t largest_batch = 1024;
  std::size_t result_bytes = 0, states_received = 0;
  batches_end end = batches_end::all_expanded;
  while (end == batches_end::all_expanded && numbering.states_expanded() < numbering.states_found()) {
    while (batch_ends.size() < workers.batches_in_flight() && sent < numbering.states_found()) {
      const std::size_t waiting = numbering.states_found() - sent;
      std::size_t count = std::max<std::size_t>(1, waiting / (2 * workers.batches_in_flight()));
      const std::size_t bytes_per_state = states_received > 0 ? result_bytes / states_received + 1 : 0;
      if (bytes_per_state > 0) count = std::min(count, std::max<std::size_t>(1, result_bytes_per_batch / bytes_per_state));
      count = std::min(count, largest_batch);
      workers.send(numbering.batch_of_states(sent + 1, count));
      sent += count;
      batch_ends.push_back(sent);
    }
    if (alone_when_memory_runs_short && memory_runs_short()) {
      end = batches_end::memory_short;
      break;
    }
    std::string result;
    try {
      result = workers.receive();
    } catch (const std::bad_alloc&) {
      if (!alone_when_memory_runs_short) throw;
      end = batches_end::memory_short;
      break;
    }
    result_bytes += result.size();
    reader.start(std::move(result));
    const std::size_t batch_end = batch_ends.front();
    batch_ends.pop_front();
    while (numbering.states_expanded() < batch_end) {
      ++states_received;
      if (numbering.take_expanded_state(reader)) continue;
      end = batches_end::evaluation_failed;
      break;
    }
  }
  workers.stop();
  return end;
}
