#include "driver/batch_scheduling.h"

#include "automaton/state_batch.h"
#include "driver/batch_transport.h"
#include "driver/memory_limit.h"
#include "driver/state_homes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

bool memory_runs_short() {
  const std::uint64_t bound = memory_bound_in_effect();
  return bound > 0 && resident_memory() > bound / 2;
}

// A worker reads the netlist again, which costs about what reading it cost
// the run; a state that takes tens of milliseconds pays for that alone.
bool default_workers_would_pay(std::size_t states_waiting, std::size_t states_expanded,
                               std::chrono::steady_clock::duration lasted) {
  constexpr auto worthwhile_run = std::chrono::milliseconds(100);
  constexpr auto long_state = std::chrono::milliseconds(50);
  if (lasted < worthwhile_run || states_waiting < 2) return false;
  return states_waiting >= 16 || (states_expanded > 0 && lasted / states_expanded >= long_state);
}

namespace {

using clock_type = std::chrono::steady_clock;

// One worker more pays while the run's thread waits for the results rather
// than taking them, and only while each one added made the run faster. A
// worker is added at the end of a period in which the thread waited for a
// quarter of the time, when the memory leaves room for it (each worker
// takes about as much as any other). The period after the next tells
// whether it paid, and may add the next one; the next one is its warming
// up, in which it learns what the others knew. A period lasts long enough
// for its rate to mean something. The rate is that of the results' bytes,
// which grow with the work their states took (transitions, rows): a
// period of a few states of tens of thousands of transitions each then
// weighs as much as one of many small states. The first worker that did
// not pay is the last.
class worker_growth {
 public:
  void waited(clock_type::duration time) { waiting += time; }
  void took_state() { ++states; }
  void took_result(std::size_t bytes) { result_bytes += bytes; }
  /// No worker is added from now on.
  void stop() { step = growth_step::done; }

  /// Adds a worker to `transport` when a period ended and one more pays.
  void grow(batch_transport& transport) {
    const clock_type::time_point now = clock_type::now();
    if (!period_ended(now - period_start, transport.workers())) return;
    const double rate = result_bytes / std::chrono::duration<double>(now - period_start).count();
    const bool thread_waited = waiting * 4 >= now - period_start;
    period_start = now;
    waiting = clock_type::duration::zero();
    states = 0;
    result_bytes = 0;
    switch (step) {
      case growth_step::warming_up:
        step = growth_step::measuring;
        return;
      case growth_step::measuring:
        if (rate < rate_before * paying_speed_up) {
          step = growth_step::done;
          return;
        }
        step = growth_step::watching;
        [[fallthrough]];
      case growth_step::watching:
        if (!thread_waited || !memory_leaves_room_for_one_more(transport.workers())) return;
        rate_before = rate;
        step = transport.add_worker() ? growth_step::warming_up : growth_step::done;
        return;
      case growth_step::done:
        return;
    }
  }

 private:
  enum class growth_step { watching, warming_up, measuring, done };
  static constexpr std::chrono::milliseconds period{150};
  static constexpr std::size_t states_per_period = 4;
  // States that take a second each end a period with a state per thread.
  static constexpr std::chrono::milliseconds long_period{1200};
  static constexpr double paying_speed_up = 1.1;
  growth_step step = growth_step::watching;
  clock_type::time_point period_start = clock_type::now();
  clock_type::duration waiting = clock_type::duration::zero();
  std::size_t states = 0;
  double result_bytes = 0;
  double rate_before = 0;

  bool period_ended(clock_type::duration lasted, std::size_t workers) const {
    if (lasted < period) return false;
    return states >= states_per_period * (workers + 1) || (lasted >= long_period && states >= workers + 1);
  }

  // A worker's caches keep growing long after it started (on s641, from
  // half a gigabyte to two): one more is added while the run, with one
  // worker's share more, stays within a quarter of the bound, so that the
  // workers grow into the next quarter rather than past the half where
  // they all stop.
  static bool memory_leaves_room_for_one_more(std::size_t workers) {
    const std::uint64_t bound = memory_bound_in_effect();
    const std::uint64_t resident = resident_memory();
    return bound == 0 || resident + resident / (workers + 1) <= bound / 4;
  }
};

}  // namespace

namespace {

// The batches sent whose states are not all taken, in the order sent, and
// the batch of each state sent and not taken, in state order. A round of
// batches splits the states that follow those sent among the workers of
// their kinds, and sends the batches by their first state: a batch is then
// first needed after every batch sent before it was, and the results,
// which come back in the order sent, come in the order needed.
class batches_sent {
 public:
  struct batch {
    std::size_t states_left;
    bool received = false;
    std::size_t opened = 0;  ///< its number for the reader, once received
  };

  /// The batches sent whose results have not been received.
  std::size_t not_received() const { return batches_not_received; }
  /// The batch of the next state to take.
  batch& next_state_s() { return batches[state_batches.front() - first_batch]; }
  /// The next state's batch was received, its result opened as `opened`.
  void received(std::size_t opened) {
    batch& next = next_state_s();
    next.received = true;
    next.opened = opened;
    --batches_not_received;
  }
  /// The next state was taken.
  void took_state(batch_result_reader& reader) {
    batch& taken = next_state_s();
    state_batches.pop_front();
    if (--taken.states_left == 0) reader.close(taken.opened);
    while (!batches.empty() && batches.front().states_left == 0) {
      batches.pop_front();
      ++first_batch;
    }
  }

  /// Sends the states numbered from `first` on, `count` of them, in
  /// batches of at most `batch_size` states of the kinds of one worker.
  void send_round(state_numbering& numbering, batch_transport& workers, std::size_t first, std::size_t count,
                  std::size_t batch_size) {
    rounds.clear();
    for (std::size_t number = first; number < first + count; ++number) {
      const std::size_t kind = numbering.kind_of_state(number);
      const std::size_t home =
          kind == 0 ? batch_transport::any_worker : homes.home_of(kind, workers.workers());
      // The worker's last batch of the round, or a new one once it is full.
      auto last = std::find_if(rounds.rbegin(), rounds.rend(), [home](const round_batch& b) { return b.home == home; });
      auto place = last != rounds.rend() && last->numbers.size() < batch_size
                       ? std::prev(last.base())
                       : rounds.insert(rounds.end(), round_batch{home, {}});
      place->numbers.push_back(number);
      state_batches.push_back(first_batch + batches.size() + static_cast<std::size_t>(place - rounds.begin()));
    }
    for (const round_batch& sent : rounds) {
      workers.send(numbering.batch_of_states(sent.numbers), sent.home);
      batches.push_back({sent.numbers.size()});
      ++batches_not_received;
    }
  }

 private:
  std::deque<batch> batches;
  std::size_t first_batch = 0;
  std::size_t batches_not_received = 0;
  std::deque<std::size_t> state_batches;
  state_homes homes;
  struct round_batch {
    std::size_t home;
    std::vector<std::size_t> numbers;
  };
  std::vector<round_batch> rounds;
};

// Results wait in the transport until their turn comes. States of tens of
// megabytes of text each would hold hundreds of megabytes there: such results
// keep one batch in flight beyond those the workers expand.
std::size_t batches_to_keep_in_flight(const batch_transport& workers, double recent_bytes_per_batch) {
  constexpr double result_bytes_in_flight_at_most = 64 << 20;
  const std::size_t most = workers.batches_in_flight();
  const std::size_t fewest = std::min(most, workers.workers() + 1);
  if (recent_bytes_per_batch * static_cast<double>(most) <= result_bytes_in_flight_at_most) return most;
  const auto within = static_cast<std::size_t>(result_bytes_in_flight_at_most / recent_bytes_per_batch);
  return std::max(fewest, within);
}

}  // namespace

// The results come back in state order and are taken as the run's thread
// would have expanded the states itself, so that the numbers, the
// transitions and the messages are the same.
batches_end expand_on_workers(state_numbering& numbering, batch_result_reader& reader, batch_transport& workers,
                              bool adapting) {
  batches_sent batches;
  std::size_t sent = numbering.states_expanded();
  // Batches grow while their results stay small: a batch of states with
  // thousands of transitions each would otherwise hold a lot of text.
  constexpr std::size_t result_bytes_per_batch = std::size_t(4) << 20;
  constexpr std::size_t largest_batch = 1024;
  std::size_t result_bytes = 0, states_received = 0;
  double recent_bytes_per_batch = 0;
  batches_end end = batches_end::all_expanded;
  worker_growth growth;
  while (end == batches_end::all_expanded && numbering.states_expanded() < numbering.states_found()) {
    while (batches.not_received() < batches_to_keep_in_flight(workers, recent_bytes_per_batch) &&
           sent < numbering.states_found()) {
      const std::size_t waiting = numbering.states_found() - sent;
      std::size_t count = std::max<std::size_t>(1, waiting / (2 * workers.batches_in_flight()));
      const std::size_t bytes_per_state = states_received > 0 ? result_bytes / states_received + 1 : 0;
      if (bytes_per_state > 0) count = std::min(count, std::max<std::size_t>(1, result_bytes_per_batch / bytes_per_state));
      count = std::min(count, largest_batch);
      // States of kinds split a round among the workers: a batch each.
      const std::size_t round = numbering.states_have_kinds() ? std::min(waiting, count * workers.workers()) : count;
      batches.send_round(numbering, workers, sent + 1, round, count);
      sent += round;
    }
    batches_sent::batch& next = batches.next_state_s();
    if (!next.received) {
      // Memory that runs short takes the workers away one at a time, their
      // memory with them, before the run's thread goes on alone.
      if (adapting && memory_runs_short()) {
        growth.stop();
        if (workers.retire_worker()) continue;
        end = batches_end::memory_short;
        break;
      }
      if (adapting) growth.grow(workers);
      std::string result;
      try {
        const clock_type::time_point asked = clock_type::now();
        result = workers.receive();
        growth.waited(clock_type::now() - asked);
      } catch (const std::bad_alloc&) {
        if (!adapting) throw;
        end = batches_end::memory_short;
        break;
      }
      result_bytes += result.size();
      recent_bytes_per_batch = (3 * recent_bytes_per_batch + static_cast<double>(result.size())) / 4;
      growth.took_result(result.size());
      batches.received(reader.open(std::move(result)));
    }
    reader.resume(next.opened);
    ++states_received;
    growth.took_state();
    if (!numbering.take_expanded_state(reader)) {
      end = batches_end::evaluation_failed;
      break;
    }
    batches.took_state(reader);
  }
  workers.stop();
  return end;
}
