#ifndef NETFOLD_AUTOMATON_STATE_BATCH_H
#define NETFOLD_AUTOMATON_STATE_BATCH_H

// The bytes a parallel exploration sends to whoever expands its states and
// gets back: packed latch vectors in, and for each state in order whether it
// could be expanded, the trace of its split and its transitions (condition,
// next state packed, outputs set as bits) out. A condition is written in
// serial form the first time the batch meets it and by its number in the
// batch afterwards: thousands of transitions share a few conditions. A
// transition may also carry the text an output format gives it, its state
// numbers left out, and then needs its condition only for the formats that
// do not take such text; its next state is then packed the first time the
// batch meets it and named by its place among the batch's next states
// afterwards, so that the reader numbers each once. Plain
// bytes, so that threads and processes carry them alike.

#include "automaton/packed_state_set.h"
#include "bdd/bddpp.h"
#include "bdd/serial_form.h"
#include "util/latch_packing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

/// The states of one batch as packed latch vectors, one after the other.
struct state_batch {
  std::size_t words_per_state = 1;
  std::vector<std::uint64_t> words;
  std::size_t size() const { return words.size() / words_per_state; }
};

/// The bytes of a batch, and the batch of such bytes (false when they are
/// none).
std::string batch_request_bytes(const state_batch& batch);
bool read_batch_request(const std::string& bytes, state_batch& batch);
/// The number of states the bytes of a batch hold, from their header
/// alone; 0 for bytes that are no batch.
std::size_t batch_request_states(const std::string& bytes);

class bdd_collector;

/// Renders, where a state is expanded, the text an output format gives each
/// of its transitions, so that the reader of the result only fills in the
/// state numbers.
class transition_renderer {
 public:
  virtual ~transition_renderer() = default;
  /// Appends the text of the transition under `condition` to the values
  /// after the step `values` to `text`.
  virtual void render(const bdd& condition, const std::vector<int>& values, std::string& text) = 0;
  /// Told the conditions of a state's transitions before they are rendered,
  /// so that it may prepare their texts all at once.
  virtual void prepare(const std::vector<bdd>& conditions) { static_cast<void>(conditions); }
  /// Does a share of the preparing another thread's renderer posted; false
  /// when there was none.
  virtual bool help_others() { return false; }
};

/// Renders, where a state is expanded, bytes of the whole state made from
/// the conditions of its transitions (the shape of its decision tree), so
/// that the reader of the result need not make them.
class state_renderer {
 public:
  virtual ~state_renderer() = default;
  /// Appends the bytes of the state whose transitions have `conditions`, in
  /// their order, to `bytes`.
  virtual void render(const std::vector<bdd>& conditions, std::string& bytes) = 0;
  /// Keeps what it holds of the manager's nodes through a collection.
  virtual void keep(bdd_collector& kept) { static_cast<void>(kept); }
};

/// Appends the expansion of the states of a batch, one after the other, to
/// the bytes of its result.
class batch_result_writer {
 public:
  /// Results whose outputs are the entries `output_indices` of the values
  /// after the step, and whose next states are the first `latches` entries.
  batch_result_writer(bddpp_manager* manager, std::size_t latches, std::vector<long> output_indices);

  /// From now on, each transition also carries its text from `renderer`,
  /// when not null; its condition only `with_conditions`. The renderer
  /// outlives this object.
  void render_with(transition_renderer* renderer, bool with_conditions);

  /// One transition of the next state.
  void add_transition(const bdd& condition, const std::vector<int>& values);
  /// From now on, each state also carries bytes of its own.
  void carry_state_bytes() { with_state_bytes = true; }

  /// Ends the state whose transitions were added since the last one ended:
  /// `expanded` false when an evaluation failed, `trace` what its split
  /// wrote, `state_bytes` its own bytes when it carries them.
  void end_state(bool expanded, const std::string& trace, std::string_view state_bytes = {});
  /// The bytes written so far, which it gives away.
  std::string take() {
    std::string taken;
    taken.swap(bytes);
    condition_numbers.clear();
    conditions.clear();
    next_states = packed_state_set(packing.latches());
    return taken;
  }
  /// Keeps the conditions of the batch through a collection: a node freed
  /// and made again for another function would take its number.
  void keep(bdd_collector& kept) const;

 private:
  bdd_serial_forms forms;
  latch_packing packing;
  // The next states of the batch's transitions without conditions, by
  // their place in order of appearance.
  packed_state_set next_states;
  // The next state of the transition being added, packed.
  std::vector<std::uint64_t> packed;
  std::vector<long> output_indices;
  transition_renderer* renderer = nullptr;
  bool with_conditions = true;
  bool with_state_bytes = false;
  std::string rendered;
  std::string bytes;
  std::string state_transitions;
  static constexpr std::size_t state_text_kept = std::size_t(4) << 20;
  std::size_t transitions = 0;
  // The conditions of the batch so far, numbered from 1 in order of
  // appearance, by node and link.
  struct condition_key_hash {
    std::size_t operator()(const std::pair<const bdd_node*, int>& key) const {
      return std::hash<const void*>()(key.first) * 2 + (key.second > 0);
    }
  };
  std::unordered_map<std::pair<const bdd_node*, int>, std::uint64_t, condition_key_hash> condition_numbers;
  std::vector<bdd> conditions;
  void append_condition(const bdd& condition);
  /// The next state in `packed`, by its place when the batch met it before.
  void append_next_state();
};

/// Reads the bytes of a batch result back, state by state, rebuilding each
/// condition in the manager of the reader: the same function, so the same
/// node, as the one the writer's manager had.
class batch_result_reader {
 public:
  batch_result_reader(bddpp_manager* manager, std::size_t latches, std::vector<long> output_indices);

  /// Starts reading the result of a batch, `bytes`, which it keeps until
  /// the next call.
  void start(std::string bytes);
  /// Starts reading the result of a batch, `bytes`, beside those opened
  /// before and not closed, for results whose states come interleaved:
  /// returns its number, by which `resume` makes it the one read from now
  /// on. It is the one read until then.
  std::size_t open(std::string bytes);
  void resume(std::size_t batch);
  /// Forgets the result of a batch opened, read to its end or not.
  void close(std::size_t batch);
  /// The next state's header; false at the end of the bytes or when they
  /// are malformed.
  bool read_state(bool& expanded, std::string& trace, std::size_t& transitions);
  /// Whether the transitions of the state read last carry their
  /// conditions, and their rendered text.
  bool carries_conditions() const { return conditions_carried; }
  bool carries_texts() const { return texts_carried; }
  /// The bytes of its own of the state read last, when it carries them;
  /// valid until the reading goes to another batch.
  bool carries_state_bytes() const { return state_bytes_carried; }
  std::string_view state_bytes() const { return state_bytes_read; }
  /// The next transition of the state read last: its condition (left alone
  /// when not carried), the values after the step in the entries the writer
  /// took them from (the other entries of `values` are left alone), and its
  /// rendered text (empty when not carried), valid until the next start.
  /// False when malformed.
  bool read_transition(bdd& condition, std::vector<int>& values, std::string_view& text);
  /// Numbers the next states of a batch: given a next state packed (as
  /// latch_packing packs it, in a vector of at least one word), its number.
  using state_numberer = std::function<int(const std::uint64_t* packed)>;
  /// As read_transition for a state whose transitions carry no conditions:
  /// the number of the next state, which `number_of` gives the first time
  /// the batch names that state (the number then serves the batch's later
  /// transitions to it), the outputs skipped.
  bool read_numbered_transition(const state_numberer& number_of, int& next_state, std::string_view& text);
  /// Keeps the conditions met so far through a collection of the reader's
  /// manager, so that they need not be built again; forgets them instead
  /// when they are too many.
  void keep(bdd_collector& kept);
  /// True once every byte was read.
  bool at_end() const { return position == bytes.size(); }

 private:
  bddpp_manager* manager;
  latch_packing packing;
  // The next state of the transition being read, packed.
  std::vector<std::uint64_t> packed;
  std::vector<long> output_indices;
  std::string bytes;
  std::size_t position = 0;
  bool conditions_carried = true;
  bool texts_carried = false;
  bool state_bytes_carried = false;
  std::string_view state_bytes_read;
  // Conditions met before, by their serial form: a few thousand conditions
  // serve millions of transitions. Valid while the manager makes no
  // collection that they were not kept through.
  std::unordered_map<std::string, bdd> conditions;
  std::uint64_t collections_seen = 0;
  // The serial form being looked up, its storage kept from one to the next.
  std::string form;
  // The conditions of the batch being read, by their number in it, and the
  // numbers of its next states, by their place.
  std::vector<bdd> batch_conditions;
  std::vector<int> batch_next_states;
  // The batches opened and not being read, with where their reading is,
  // by number; the one read is `reading`.
  struct parked_batch {
    std::string bytes;
    std::size_t position = 0;
    std::vector<bdd> batch_conditions;
    std::vector<int> batch_next_states;
  };
  std::unordered_map<std::size_t, parked_batch> parked;
  std::size_t reading = 0;
  bool reading_open = false;
  std::size_t batches_opened = 0;
  /// Swaps the batch being read with `batch`'s place.
  void swap_reading(parked_batch& batch);
  /// The text of the transition at `position`, when carried.
  bool read_text(std::string_view& text);
  /// The next state at `position`, packed into `words`; false when
  /// malformed.
  bool read_latches(std::uint64_t* words);
  /// The condition at `position`: its number in the batch, or its serial
  /// form; false when malformed.
  bool read_condition(bdd& condition);
  /// The condition whose serial form starts at `position`, through the
  /// memo; false when malformed.
  bool read_condition_form(bdd& condition);
};

#endif
