/*
 * Turns batches of packed states into bytes and the expansions of those states into result bytes,
 * and reads both back. The writer gathers the transitions of one state in a side buffer, and
 * end_state puts a header before them once their count is known. Conditions, and next states
 * written without conditions, go out in full the first time a batch meets them and as a number
 * afterwards, so writer and reader have to number them in the same order from the start of each
 * batch. The reader mirrors each field in the writer's order and checks lengths before it takes
 * bytes. It can hold several results open at once, one being read and the others parked.
 */
#include "automaton/state_batch.h"

#include "bdd/collector.h"
#include "util/varint.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The words are copied as they lie in memory, so the writing and the reading machine must share a
// byte order.
void append_words(const std::uint64_t* words, std::size_t count, std::string& bytes) {
  const std::size_t start = bytes.size();
  bytes.resize(start + count * sizeof(std::uint64_t));
  std::memcpy(&bytes[start], words, count * sizeof(std::uint64_t));
}

bool read_words(const std::string& bytes, std::size_t& position, std::uint64_t* words, std::size_t count) {
  const std::size_t length = count * sizeof(std::uint64_t);
  // A position never beyond the end keeps this unsigned subtraction from wrapping; the other
  // length checks below rely on the same rule.
  if (bytes.size() - position < length) return false;
  std::memcpy(words, bytes.data() + position, length);
  position += length;
  return true;
}

// Bit i of the bits appended is 1 where entry indices[i] of `values` is 1.
void append_bits(const std::vector<int>& values, const std::vector<long>& indices, std::string& bytes) {
  // Ten indices take two bytes: entry 0 goes to bit 0 of the first byte and entry 8 to bit 0 of
  // the second. A value other than 1, so also an unknown 2, is written as 0.
  for (std::size_t start = 0; start < indices.size(); start += 8) {
    unsigned char byte = 0;
    for (std::size_t i = start; i < indices.size() && i < start + 8; ++i)
      if (values[static_cast<std::size_t>(indices[i])] == 1) byte |= static_cast<unsigned char>(1u << (i - start));
    bytes.push_back(static_cast<char>(byte));
  }
}

bool read_bits(const std::string& bytes, std::size_t& position, std::vector<int>& values,
               const std::vector<long>& indices) {
  if (bytes.size() - position < (indices.size() + 7) / 8) return false;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[position + i / 8]);
    values[static_cast<std::size_t>(indices[i])] = (byte >> (i % 8)) & 1;
  }
  position += (indices.size() + 7) / 8;
  return true;
}

void append_latches(const latch_packing& packing, const std::uint64_t* words, std::string& bytes) {
  const std::size_t start = bytes.size();
  bytes.resize(start + packing.bytes());
  packing.write_bytes(words, &bytes[start]);
}

}  // namespace

std::string batch_request_bytes(const state_batch& batch) {
  std::string bytes;
  append_varint(batch.words_per_state, bytes);
  append_varint(batch.size(), bytes);
  append_words(batch.words.data(), batch.words.size(), bytes);
  return bytes;
}

bool read_batch_request(const std::string& bytes, state_batch& batch) {
  std::size_t position = 0;
  std::uint64_t words_per_state = 0, states = 0;
  if (!read_varint(bytes, position, words_per_state) || !read_varint(bytes, position, states)) return false;
  // Dividing instead of multiplying keeps a huge state count from overflowing before the resize.
  // With 50 bytes and 2 words per state, 50 / 8 / 2 admits at most 3 states. The header bytes are
  // counted too, so this is only an upper bound, and read_words makes the exact check.
  if (words_per_state == 0 || states > bytes.size() / sizeof(std::uint64_t) / words_per_state) return false;
  batch.words_per_state = words_per_state;
  batch.words.resize(states * words_per_state);
  // Bytes left over after the last word make the request malformed. The batch has already been
  // resized by then, so its content means nothing after a false.
  return read_words(bytes, position, batch.words.data(), batch.words.size()) && position == bytes.size();
}

// Decodes just the two leading numbers; the count is compared with the length in
// read_batch_request, not here.
std::size_t batch_request_states(const std::string& bytes) {
  std::size_t position = 0;
  std::uint64_t words_per_state = 0, states = 0;
  if (!read_varint(bytes, position, words_per_state) || !read_varint(bytes, position, states)) return 0;
  return static_cast<std::size_t>(states);
}

// The packing is used to size the packed vector, so it has to stay declared before it. At least
// one word is allocated even when there are no latches.
batch_result_writer::batch_result_writer(bddpp_manager* manager, std::size_t latches,
                                         std::vector<long> output_indices)
    : forms(manager),
      packing(latches),
      next_states(latches),
      packed(std::max<std::size_t>(packing.words(), 1)),
      output_indices(std::move(output_indices)) {}

void batch_result_writer::render_with(transition_renderer* text_renderer, bool conditions) {
  renderer = text_renderer;
  // Without a renderer the condition is written whatever the caller asked, since the transition
  // would otherwise carry neither condition nor text. Call this between states: end_state
  // describes all transitions of a state by the settings in force when it ends.
  with_conditions = conditions || renderer == nullptr;
}

namespace {

// The first byte of a state's entry: whether it was expanded, and what its
// transitions carry besides the next state and the outputs.
constexpr char state_expanded = 1;
// The flags are separate bits that add up: an expanded state with texts and no conditions has 1 +
// 2 + 4 = 7.
constexpr char state_without_conditions = 2;
constexpr char state_with_texts = 4;
constexpr char state_with_bytes = 8;

}  // namespace

void batch_result_writer::add_transition(const bdd& condition, const std::vector<int>& values) {
  if (with_conditions) append_condition(condition);
  packing.pack(values.data(), packed.data());
  if (with_conditions) {
    append_latches(packing, packed.data(), state_transitions);
  } else {
    append_next_state();
  }
  append_bits(values, output_indices, state_transitions);
  if (renderer != nullptr) {
    rendered.clear();
    renderer->render(condition, values, rendered);
    // The length is written even for an empty text, because the reader expects one for every
    // transition of a state flagged as carrying texts.
    append_varint(rendered.size(), state_transitions);
    state_transitions += rendered;
  }
  ++transitions;
}

void batch_result_writer::append_condition(const bdd& condition) {
  // Numbers start at 1 because 0 announces a new condition. Conditions a, b, a are written as 0
  // and the form of a, 0 and the form of b, then 1.
  auto numbered = condition_numbers.emplace(std::make_pair(condition.node(), condition.link_type()),
                                            condition_numbers.size() + 1);
  if (numbered.second) {
    conditions.push_back(condition);
    append_varint(0, state_transitions);
    forms.append(condition, state_transitions);
  } else {
    append_varint(numbered.first->second, state_transitions);
  }
}

// Place 0 announces a next state met for the first time in the batch, its
// packed bytes following; place k names the k-th one met.
void batch_result_writer::append_next_state() {
  const std::size_t place = next_states.number_of(packed.data());
  append_varint(place, state_transitions);
  if (place != 0) return;
  next_states.add(packed.data());
  append_latches(packing, packed.data(), state_transitions);
}

void batch_result_writer::keep(bdd_collector& kept) const {
  // The numbering map holds bare node pointers; this vector holds the same conditions, so keeping
  // it covers every key of the map.
  for (const bdd& condition : conditions) kept.keep(condition);
}

void batch_result_writer::end_state(bool expanded, const std::string& trace, std::string_view state_bytes) {
  // Has to be taken before the flags are pushed, as the string is no longer empty after that.
  const bool first_state = bytes.empty();
  char flags = expanded ? state_expanded : 0;
  if (!with_conditions) flags |= state_without_conditions;
  if (renderer != nullptr) flags |= state_with_texts;
  if (with_state_bytes) flags |= state_with_bytes;
  bytes.push_back(flags);
  append_varint(trace.size(), bytes);
  bytes += trace;
  if (with_state_bytes) {
    append_varint(state_bytes.size(), bytes);
    bytes += state_bytes;
  }
  // The count precedes the transitions so that the reader knows how many to read, which is why
  // they wait in a buffer until the state ends.
  append_varint(transitions, bytes);
  // A batch of one state of tens of megabytes takes them once, not with
  // the slack of a string grown by doubling; and the state's own text
  // lets them go rather than holding them for the next state.
  if (first_state) bytes.reserve(bytes.size() + state_transitions.size());
  bytes += state_transitions;
  if (state_transitions.capacity() > state_text_kept) {
    // Swapping with an empty string gives the storage back, while clear keeps it for reuse. A
    // buffer of 5 MiB is released, one of 1 MiB stays.
    std::string().swap(state_transitions);
  } else {
    state_transitions.clear();
  }
  transitions = 0;
}

batch_result_reader::batch_result_reader(bddpp_manager* manager, std::size_t latches,
                                         std::vector<long> output_indices)
    : manager(manager),
      packing(latches),
      packed(std::max<std::size_t>(packing.words(), 1)),
      output_indices(std::move(output_indices)) {}

void batch_result_reader::start(std::string result) {
  bytes = std::move(result);
  position = 0;
  // Numbers and places count from the start of a batch, so they must not outlive it. The memo of
  // conditions by serial form is kept, as it does not depend on the batch.
  batch_conditions.clear();
  batch_next_states.clear();
}

std::size_t batch_result_reader::open(std::string result) {
  // The result being read is parked under its number, and the swap leaves empty fields for the new
  // one. A result begun by start alone has no number and is dropped here.
  if (reading_open) swap_reading(parked[reading]);
  reading = batches_opened++;
  reading_open = true;
  start(std::move(result));
  return reading;
}

// The number must come from open and not have been closed since.
void batch_result_reader::resume(std::size_t batch) {
  if (reading_open && batch == reading) return;
  if (reading_open) swap_reading(parked[reading]);
  const auto resumed = parked.find(batch);
  // What lands in the parked entry is not needed any more, since a result still open was parked
  // just above; the entry is then erased.
  swap_reading(resumed->second);
  parked.erase(resumed);
  reading = batch;
  reading_open = true;
}

void batch_result_reader::close(std::size_t batch) {
  if (!reading_open || batch != reading) {
    parked.erase(batch);
    return;
  }
  // With nothing marked as open, the next open or resume parks nothing under the closed number.
  reading_open = false;
  start(std::string());
}

// Only the bytes, the position and the two numberings change places. The flags of the state read
// last stay behind, so switch batches between states and call read_state before reading
// transitions again.
void batch_result_reader::swap_reading(parked_batch& batch) {
  bytes.swap(batch.bytes);
  std::swap(position, batch.position);
  batch_conditions.swap(batch.batch_conditions);
  batch_next_states.swap(batch.batch_next_states);
}

bool batch_result_reader::read_state(bool& expanded, std::string& trace, std::size_t& transitions) {
  if (position >= bytes.size()) return false;
  const char flags = bytes[position++];
  expanded = (flags & state_expanded) != 0;
  conditions_carried = (flags & state_without_conditions) == 0;
  texts_carried = (flags & state_with_texts) != 0;
  std::uint64_t length = 0, count = 0;
  if (!read_varint(bytes, position, length) || bytes.size() - position < length) return false;
  trace.assign(bytes, position, length);
  position += length;
  state_bytes_carried = (flags & state_with_bytes) != 0;
  state_bytes_read = std::string_view();
  if (state_bytes_carried) {
    if (!read_varint(bytes, position, length) || bytes.size() - position < length) return false;
    // A view into the result's own bytes, not a copy.
    state_bytes_read = std::string_view(bytes).substr(position, length);
    position += length;
  }
  if (!read_varint(bytes, position, count)) return false;
  transitions = count;
  return true;
}

void batch_result_reader::keep(bdd_collector& kept) {
  constexpr std::size_t most_conditions_kept = std::size_t(1) << 16;
  // The conditions of the batch being read and of the parked ones are kept in any case, because
  // later transitions name them by number and their forms are not read again. Only the memo may be
  // dropped, at the cost of rebuilding.
  for (const bdd& condition : batch_conditions) kept.keep(condition);
  for (const auto& batch : parked)
    for (const bdd& condition : batch.second.batch_conditions) kept.keep(condition);
  if (conditions.size() > most_conditions_kept) {
    conditions.clear();
    return;
  }
  for (const auto& known : conditions) kept.keep(known.second);
  // The collection about to come leaves them valid.
  collections_seen = bdd_collections_of(manager) + 1;
}

// Takes the fields in the order in which add_transition writes them for a state with conditions:
// condition, packed latches, output bits, text.
bool batch_result_reader::read_transition(bdd& condition, std::vector<int>& values, std::string_view& text) {
  if (conditions_carried && !read_condition(condition)) return false;
  if (!read_latches(packed.data())) return false;
  packing.unpack(packed.data(), values.data());
  return read_bits(bytes, position, values, output_indices) && read_text(text);
}

bool batch_result_reader::read_numbered_transition(const state_numberer& number_of, int& next_state,
                                                   std::string_view& text) {
  std::uint64_t place = 0;
  // A place can only name a next state already met, so one beyond the list is malformed.
  if (conditions_carried || !read_varint(bytes, position, place) || place > batch_next_states.size()) return false;
  if (place == 0) {
    if (!read_latches(packed.data())) return false;
    batch_next_states.push_back(number_of(packed.data()));
  }
  // Place 0 takes the number just added at the end; place 3 takes entry 2, so number_of is not
  // asked again.
  next_state = batch_next_states[place == 0 ? batch_next_states.size() - 1 : place - 1];
  const std::size_t output_bytes = (output_indices.size() + 7) / 8;
  if (bytes.size() - position < output_bytes) return false;
  position += output_bytes;
  return read_text(text);
}

bool batch_result_reader::read_latches(std::uint64_t* words) {
  if (bytes.size() - position < packing.bytes()) return false;
  packing.read_bytes(bytes.data() + position, words);
  position += packing.bytes();
  return true;
}

bool batch_result_reader::read_text(std::string_view& text) {
  text = std::string_view();
  if (!texts_carried) return true;
  std::uint64_t length = 0;
  if (!read_varint(bytes, position, length) || bytes.size() - position < length) return false;
  text = std::string_view(bytes).substr(position, length);
  position += length;
  return true;
}

bool batch_result_reader::read_condition(bdd& condition) {
  std::uint64_t number = 0;
  // With 4 conditions met, numbers 1 to 4 refer back, 0 brings a new form and 5 is malformed.
  if (!read_varint(bytes, position, number) || number > batch_conditions.size()) return false;
  if (number > 0) {
    condition = batch_conditions[number - 1];
    return true;
  }
  if (!read_condition_form(condition)) return false;
  // Added even when the memo already knew the form, because the writer numbered it as new in this
  // batch.
  batch_conditions.push_back(condition);
  return true;
}

bool batch_result_reader::read_condition_form(bdd& condition) {
  const std::uint64_t collections = bdd_collections_of(manager);
  // A collection the memo was not kept through may have freed its nodes, so it is emptied before
  // any lookup.
  if (collections != collections_seen) {
    conditions.clear();
    collections_seen = collections;
  }
  const std::size_t start = position;
  // Skipping finds where the form ends without building anything, so that its bytes can serve as
  // the key and a known condition costs one lookup.
  if (!Bdd_skip_serial_form(bytes, position)) return false;
  form.assign(bytes, start, position - start);
  auto known = conditions.find(form);
  if (known == conditions.end()) {
    // The position is already past the form, so the building starts from a copy of where it began.
    std::size_t form_position = start;
    bdd read;
    if (!Bdd_read_serial_form(manager, bytes, form_position, read)) return false;
    known = conditions.emplace(form, read).first;
  }
  condition = known->second;
  return true;
}
