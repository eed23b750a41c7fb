// When a run without -j starts workers: once it has lasted, with many
// states waiting, or with two waiting where each state took long. How many
// batches stay in flight, whatever the size of their results.

#include "driver/batch_scheduling.h"

#include "automaton/state_batch.h"
#include "driver/batch_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct start_case {
  std::size_t waiting;
  std::size_t expanded;
  milliseconds lasted;
  bool starts;
  const char* what;
};

TEST(DefaultWorkers, StartOnRunsThatLastWithStatesToKeepThemBusy) {
  const start_case cases[] = {
      {16, 40, milliseconds(100), true, "many states waiting once the run lasted"},
      {16, 40, milliseconds(99), false, "a run too short for the automata to pay"},
      {15, 40, milliseconds(200), false, "too few waiting for states of 5 ms"},
      {2, 4, milliseconds(200), true, "two waiting for states of 50 ms"},
      {2, 5, milliseconds(200), false, "two waiting for states of 40 ms"},
      {1, 1, milliseconds(5000), false, "a chain: one state waiting, however long"},
      {3, 0, milliseconds(500), false, "nothing expanded yet to tell"},
  };
  for (const start_case& c : cases)
    EXPECT_EQ(default_workers_would_pay(c.waiting, c.expanded, c.lasted), c.starts) << c.what;
}

// States that are all found at the start, taken in order; what a result
// holds is not read.
class found_states : public state_numbering {
 public:
  explicit found_states(std::size_t count) : found(count) {}
  std::size_t states_found() const override { return found; }
  std::size_t states_expanded() const override { return expanded; }
  std::string batch_of_states(const std::vector<std::size_t>& numbers) const override {
    return std::string(numbers.size(), 's');
  }
  bool states_have_kinds() const override { return false; }
  std::size_t kind_of_state(std::size_t) override { return 0; }
  bool take_expanded_state(batch_result_reader&) override {
    ++expanded;
    return true;
  }

 private:
  std::size_t found;
  std::size_t expanded = 0;
};

// Two workers whose result for a batch is `bytes_per_state` bytes a state;
// it counts the batches sent and not received once a result told their
// size.
class sized_results : public batch_transport {
 public:
  explicit sized_results(std::size_t bytes_per_state) : bytes_per_state(bytes_per_state) {}
  std::size_t workers() const override { return 2; }
  std::size_t batches_in_flight() const override { return 6; }
  void send(std::string request, std::size_t) override {
    sent.push_back(request.size());
    if (received) most_in_flight = std::max(most_in_flight, sent.size());
  }
  std::string receive() override {
    const std::size_t states = sent.front();
    sent.pop_front();
    received = true;
    return std::string(states * bytes_per_state, 'r');
  }
  void stop() override { sent.clear(); }

  std::size_t most_in_flight = 0;

 private:
  std::size_t bytes_per_state;
  std::deque<std::size_t> sent;
  bool received = false;
};

TEST(BatchesInFlight, ResultsOfTensOfMegabytesKeepOneBatchBeyondTheWorkers) {
  struct in_flight_case {
    std::size_t bytes_per_state;
    std::size_t most_in_flight;
  };
  const in_flight_case cases[] = {{1000, 6}, {std::size_t(30) << 20, 3}};
  for (const in_flight_case& c : cases) {
    found_states states(40);
    sized_results workers(c.bytes_per_state);
    batch_result_reader reader(nullptr, 1, {});
    EXPECT_EQ(expand_on_workers(states, reader, workers, false), batches_end::all_expanded);
    EXPECT_EQ(states.states_expanded(), 40u);
    EXPECT_EQ(workers.most_in_flight, c.most_in_flight) << c.bytes_per_state << " bytes a state";
  }
}

}  // namespace
