// The bytes of batches and their results, written and read back: states
// packed as latch_packing packs them, next states and outputs of each
// transition as they were given, conditions as the same functions, for
// latch counts on both sides of the byte and word boundaries.

#include "automaton/state_batch.h"

#include "util/latch_packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The values after a step of transition `t`: the latches first, then two
// outputs, then an entry no output reads, which the reader leaves alone.
std::vector<int> step_values(std::size_t latches, int t) {
  std::vector<int> values(latches + 3);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = (i * 5 + t * 3) % 7 < 3 ? 1 : 0;
  return values;
}

std::vector<long> two_outputs(std::size_t latches) {
  return {static_cast<long>(latches + 1), static_cast<long>(latches)};
}

class renderer_of_numbers : public transition_renderer {
 public:
  void render(const bdd&, const std::vector<int>& values, std::string& text) override {
    text = "row" + std::to_string(values.size());
  }
};

// Starts `reader` on what `writer` wrote, one expanded state, and reads
// that state's header: its trace and the number of its transitions.
std::size_t start_on_expanded_state(batch_result_reader& reader, batch_result_writer& writer, std::string& trace) {
  reader.start(writer.take());
  bool expanded = false;
  std::size_t transitions = 0;
  EXPECT_TRUE(reader.read_state(expanded, trace, transitions));
  EXPECT_TRUE(expanded);
  return transitions;
}

class batch_latch_counts : public ::testing::TestWithParam<std::size_t> {};

TEST_P(batch_latch_counts, a_request_reads_back_the_states_it_was_made_of) {
  const latch_packing packing(GetParam());
  state_batch batch;
  batch.words_per_state = std::max<std::size_t>(packing.words(), 1);
  batch.words.assign(3 * batch.words_per_state, 0);
  for (int s = 0; s < 3; ++s) packing.pack(step_values(GetParam(), s).data(), &batch.words[s * batch.words_per_state]);
  const std::string bytes = batch_request_bytes(batch);
  EXPECT_EQ(batch_request_states(bytes), 3u);
  state_batch read;
  ASSERT_TRUE(read_batch_request(bytes, read));
  EXPECT_EQ(read.words_per_state, batch.words_per_state);
  EXPECT_EQ(read.words, batch.words);
  EXPECT_FALSE(read_batch_request(bytes.substr(0, bytes.size() - 1), read));
}

TEST_P(batch_latch_counts, transitions_read_back_with_their_conditions_next_states_and_outputs) {
  const std::size_t latches = GetParam();
  bddpp_manager manager;
  const bdd a = manager.New_var_last("a"), b = manager.New_var_last("b");
  const bdd conditions[] = {manager.Bdd_and(a, b), a, manager.Bdd_and(a, b)};
  batch_result_writer writer(&manager, latches, two_outputs(latches));
  for (int t = 0; t < 3; ++t) writer.add_transition(conditions[t], step_values(latches, t));
  writer.end_state(true, "split");
  batch_result_reader reader(&manager, latches, two_outputs(latches));
  std::string trace;
  ASSERT_EQ(start_on_expanded_state(reader, writer, trace), 3u);
  EXPECT_EQ(trace, "split");
  ASSERT_TRUE(reader.carries_conditions());
  for (int t = 0; t < 3; ++t) {
    std::vector<int> values(latches + 3, 2);
    std::vector<int> expected = step_values(latches, t);
    expected.back() = 2;
    bdd condition;
    std::string_view text;
    ASSERT_TRUE(reader.read_transition(condition, values, text)) << t;
    EXPECT_EQ(values, expected) << t;
    EXPECT_TRUE(condition == conditions[t]) << t;
  }
  EXPECT_TRUE(reader.at_end());
}

// Rendered transitions name a next state the batch met before by its place:
// the reader asks for the number of each next state once per batch, in
// order of appearance, and gives that number to every transition to it,
// across the states of the batch; the next batch starts afresh.
TEST_P(batch_latch_counts, rendered_transitions_number_each_next_state_of_a_batch_once) {
  const std::size_t latches = GetParam();
  const latch_packing packing(latches);
  bddpp_manager manager;
  const bdd a = manager.New_var_last("a");
  renderer_of_numbers renderer;
  batch_result_writer writer(&manager, latches, two_outputs(latches));
  writer.render_with(&renderer, false);
  batch_result_reader reader(&manager, latches, two_outputs(latches));
  // The next states of the transitions of two states, by step_values' t.
  const std::vector<std::vector<int>> states_next = {{0, 1, 0, 0}, {1, 2, 0}};
  std::vector<std::vector<std::uint64_t>> asked;
  const batch_result_reader::state_numberer number_of = [&](const std::uint64_t* packed) {
    asked.emplace_back(packed, packed + std::max<std::size_t>(packing.words(), 1));
    return static_cast<int>(100 + asked.size());
  };
  for (int batch = 0; batch < 2; ++batch) {
    for (const auto& next : states_next) {
      for (int t : next) writer.add_transition(a, step_values(latches, t));
      writer.end_state(true, "");
    }
    reader.start(writer.take());
    asked.clear();
    std::vector<int> numbers;
    for (const auto& next : states_next) {
      bool expanded = false;
      std::string trace;
      std::size_t transitions = 0;
      ASSERT_TRUE(reader.read_state(expanded, trace, transitions));
      ASSERT_EQ(transitions, next.size());
      ASSERT_FALSE(reader.carries_conditions());
      for (std::size_t k = 0; k < next.size(); ++k) {
        int number = 0;
        std::string_view text;
        ASSERT_TRUE(reader.read_numbered_transition(number_of, number, text)) << batch << ' ' << k;
        EXPECT_EQ(text, "row" + std::to_string(latches + 3));
        numbers.push_back(number);
      }
    }
    EXPECT_TRUE(reader.at_end());
    // Each distinct next state is asked for once, where it first appears
    // (one latch gives t = 1 and t = 2 the same one).
    std::vector<std::vector<std::uint64_t>> distinct;
    std::vector<int> expected_numbers;
    for (const auto& next : states_next)
      for (int t : next) {
        std::vector<std::uint64_t> packed(std::max<std::size_t>(packing.words(), 1), 0);
        packing.pack(step_values(latches, t).data(), packed.data());
        auto place = std::find(distinct.begin(), distinct.end(), packed);
        if (place == distinct.end()) place = distinct.insert(distinct.end(), packed);
        expected_numbers.push_back(static_cast<int>(101 + (place - distinct.begin())));
      }
    EXPECT_EQ(distinct.size(), latches == 1 ? 2u : 3u);
    EXPECT_EQ(asked, distinct) << batch;
    EXPECT_EQ(numbers, expected_numbers) << batch;
  }
}

// Results opened side by side and read state by state in turn, as the
// states of interleaved batches are taken: each batch keeps its own
// numbering of conditions and of next states, and its place in its bytes.
TEST_P(batch_latch_counts, interleaved_results_each_keep_their_numbering) {
  const std::size_t latches = GetParam();
  bddpp_manager manager;
  const bdd a = manager.New_var_last("a"), b = manager.New_var_last("b");
  const bdd first_conditions[] = {a, manager.Bdd_and(a, b)};
  const bdd second_conditions[] = {b, manager.Bdd_or(a, b)};
  // Two states each, whose second repeats the first's condition and next
  // state, so that both are named by their number in the batch there.
  batch_result_writer writer(&manager, latches, two_outputs(latches));
  auto result_of = [&](const bdd* conditions, int t) {
    for (int s = 0; s < 2; ++s) {
      writer.add_transition(conditions[s], step_values(latches, t + s));
      writer.add_transition(conditions[0], step_values(latches, t));
      writer.end_state(true, "");
    }
    return writer.take();
  };
  renderer_of_numbers renderer;
  batch_result_writer rendering(&manager, latches, two_outputs(latches));
  rendering.render_with(&renderer, false);
  auto rendered_result_of = [&](int t) {
    for (int s = 0; s < 2; ++s) {
      rendering.add_transition(a, step_values(latches, t + s));
      rendering.add_transition(a, step_values(latches, t));
      rendering.end_state(true, "");
    }
    return rendering.take();
  };
  batch_result_reader reader(&manager, latches, two_outputs(latches));
  const std::size_t batches[] = {reader.open(result_of(first_conditions, 0)),
                                 reader.open(result_of(second_conditions, 2)), reader.open(rendered_result_of(4))};
  int numbered = 0;
  std::vector<int> numbers;
  const batch_result_reader::state_numberer number_of = [&](const std::uint64_t*) { return ++numbered; };
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      reader.resume(batches[k]);
      bool expanded = false;
      std::string trace;
      std::size_t transitions = 0;
      ASSERT_TRUE(reader.read_state(expanded, trace, transitions)) << s << ' ' << k;
      ASSERT_EQ(transitions, 2u);
      for (int t = 0; t < 2; ++t) {
        std::string_view text;
        if (k == 2) {
          int number = 0;
          ASSERT_TRUE(reader.read_numbered_transition(number_of, number, text));
          numbers.push_back(number);
          continue;
        }
        const bdd* conditions = k == 0 ? first_conditions : second_conditions;
        std::vector<int> values(latches + 3, 2);
        bdd condition;
        ASSERT_TRUE(reader.read_transition(condition, values, text)) << s << ' ' << k << ' ' << t;
        EXPECT_TRUE(condition == conditions[t == 0 ? s : 0]) << s << ' ' << k << ' ' << t;
        std::vector<int> expected = step_values(latches, 2 * k + (t == 0 ? s : 0));
        expected.back() = 2;
        EXPECT_EQ(values, expected) << s << ' ' << k << ' ' << t;
      }
      if (s == 1) {
        EXPECT_TRUE(reader.at_end()) << k;
        reader.close(batches[k]);
      }
    }
  // The rendered batch's next states: t = 4, 4 again, then 5 unless one
  // latch packs it as 4, then 4 again.
  const int third = latches == 1 && step_values(1, 5)[0] == step_values(1, 4)[0] ? 1 : 2;
  EXPECT_EQ(numbers, (std::vector<int>{1, 1, third, 1}));
}

// A place past the next states met so far is no result.
TEST(BatchResult, APlaceNoNextStateHadIsRefused) {
  bddpp_manager manager;
  const bdd a = manager.New_var_last("a");
  renderer_of_numbers renderer;
  batch_result_writer writer(&manager, 4, two_outputs(4));
  writer.render_with(&renderer, false);
  writer.add_transition(a, step_values(4, 0));
  writer.add_transition(a, step_values(4, 0));
  writer.end_state(true, "");
  std::string bytes = writer.take();
  // The state's flags, its trace's length (0) and its 2 transitions; the
  // first transition's place (0), its 4 latches packed, its 2 outputs,
  // its text's length and "row7"; then the second one's place, 1.
  const std::size_t second_place = 3 + (1 + 1 + 1 + 1 + 4);
  ASSERT_EQ(bytes.at(second_place), '\x01');
  bytes[second_place] = '\x02';
  batch_result_reader reader(&manager, 4, two_outputs(4));
  reader.start(bytes);
  bool expanded = false;
  std::string trace;
  std::size_t transitions = 0;
  ASSERT_TRUE(reader.read_state(expanded, trace, transitions));
  const batch_result_reader::state_numberer number_of = [](const std::uint64_t*) { return 7; };
  int number = 0;
  std::string_view text;
  ASSERT_TRUE(reader.read_numbered_transition(number_of, number, text));
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(reader.read_numbered_transition(number_of, number, text));
}

INSTANTIATE_TEST_SUITE_P(around_bytes_and_words, batch_latch_counts, ::testing::Values(1, 8, 9, 64, 65, 130));

}  // namespace
