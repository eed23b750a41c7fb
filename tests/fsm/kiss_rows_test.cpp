// The KISS2 rows made where a state is expanded, their state numbers filled
// in later, against the table the writer makes from the transitions.

#include "bdd/collector.h"
#include "fsm/FSM.h"
#include "fsm/automaton_writer.h"
#include "fsm/kiss_rows.h"
#include "util/shared_memo.h"
#include "util/shared_work.h"

#include "automata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using fsm_test::Automaton;

// An output never emitted and an automaton whose conditions are all true.
std::unique_ptr<Automaton> make_without_inputs() {
  // The manager holds only the two output variables, so there are no input columns at all. The
  // rows must still carry a column for p, which no transition emits: the outputs are "10" for the
  // first transition and "00" for the second.
  auto automaton = std::make_unique<Automaton>(std::vector<std::string>{"o", "p"});
  bddpp_manager* m = &automaton->manager;
  automaton->build("noinputs", {}, {"o", "p"},
                   {FSM_transition(m, 1, 2, automaton->one(), automaton->var("o")),
                    FSM_transition(m, 2, 1, automaton->one(), automaton->zero())});
  return automaton;
}

std::unique_ptr<Automaton> make_without_outputs() {
  auto automaton = std::make_unique<Automaton>(std::vector<std::string>{"a", "b"});
  bddpp_manager* m = &automaton->manager;
  // The condition and its complement share out the input vectors of state 1: each vector has
  // exactly one next state.
  const bdd either = automaton->any(automaton->var("a"), automaton->var("b"));
  // State 12 is only ever a next state: it has no transitions of its own here, and its number has
  // more digits than the others.
  automaton->build("nooutputs", {FSM_input(FSM_pure, "a"), FSM_input(FSM_pure, "b")}, {},
                   {FSM_transition(m, 1, 2, either, automaton->zero()),
                    FSM_transition(m, 1, 1, m->Bdd_not(either), automaton->zero()),
                    FSM_transition(m, 2, 12, automaton->one(), automaton->zero())});
  return automaton;
}

// A maker instead of a ready automaton: each call gives a new one with its own manager, so no run
// depends on what an earlier one left in a manager.
struct named_automaton {
  const char* name;
  std::unique_ptr<Automaton> (*make)();
};

const named_automaton automata[] = {{"ex", fsm_test::make_ex},
                                    {"mix", fsm_test::make_mix},
                                    {"empty", fsm_test::make_empty},
                                    {"without inputs", make_without_inputs},
                                    {"without outputs", make_without_outputs}};

// The totals keep a pointer to the FSM's own register table, so the FSM has to outlive them.
automaton_totals totals_of(const FSM& fsm) {
  automaton_totals totals;
  totals.states_number = fsm.states_number;
  totals.variables_number = fsm.variables_number;
  totals.registers = &fsm.state_register_table();
  return totals;
}

// The reference table: the writer gets all the transitions in one call and learns the totals only
// at the end, in finish.
std::string table_from_transitions(const FSM& fsm, const automaton_description& description) {
  std::unique_ptr<automaton_writer> writer = make_kiss_writer(description, make_memory_spool);
  // The writer is given a copy, so the FSM's own transitions stay as they were for the second way
  // of making the table.
  std::vector<FSM_transition> transitions(fsm.transitions, fsm.transitions + fsm.transitions_number);
  writer->add_transitions(transitions.data(), transitions.size());
  std::ostringstream table;
  writer->finish(totals_of(fsm), table);
  return table.str();
}

// Each state's transitions rendered apart from the writer, as a worker
// renders them, and given to the writer state by state.
std::string table_from_rendered_rows(const FSM& fsm, const automaton_description& description) {
  std::unique_ptr<automaton_writer> writer = make_kiss_writer(description, make_memory_spool);
  kiss_row_renderer renderer(*description.manager, description.inputs, description.irredundant_conditions);
  // Variable indices in the order of the description's outputs: the place of an index in this
  // vector is also the place of its output in a row's output column.
  std::vector<long> output_variables;
  for (const std::string& output : description.outputs)
    output_variables.push_back(description.manager->Index_var_by_name(output));
  // One text per transition of the state being collected, in step with rows.next_states: entry i
  // of both belongs to the same transition.
  std::vector<std::string> texts;
  rendered_rows rows;
  rows.rows_rendered = true;
  // Hands over the state collected so far and starts afresh. rows.texts is filled only once the
  // state is complete, and texts is cleared only after the writer has returned, so the strings
  // stay put while the rows are being read. With nothing collected, as before the first transition
  // or for an FSM without any, the writer is not called.
  auto give_state = [&] {
    rows.texts.assign(texts.begin(), texts.end());
    if (!rows.texts.empty()) {
      EXPECT_TRUE(writer->add_rendered_rows(rows));
    }
    texts.clear();
    rows.next_states.clear();
  };
  for (int t = 0; t < fsm.transitions_number; ++t) {
    const FSM_transition& transition = fsm.transitions[t];
    // A change of pre_state ends a state, so the transitions of one state have to stand together
    // in the FSM. The rows are given before rows.state changes, because they belong to the old
    // number. For the automaton without inputs, the second transition (2 to 1) first sends off
    // state 1 with next_states {2}.
    if (transition.pre_state != rows.state) give_state();
    rows.state = transition.pre_state;
    std::string column(output_variables.size(), '0');
    for (int position : transition.emitted_positions(output_variables)) column[position] = '1';
    // The renderer appends to the string it is given, so each transition starts with an empty one
    // of its own.
    texts.emplace_back();
    renderer.append_transition(transition.expression_trans, column, texts.back());
    rows.next_states.push_back(transition.post_state);
  }
  // No later transition follows to send off the last state, so it is given here.
  give_state();
  std::ostringstream table;
  writer->finish(totals_of(fsm), table);
  return table.str();
}

TEST(KissRows, RenderedRowsGiveTheTableOfTheTransitions) {
  for (const named_automaton& a : automata) {
    for (bool irredundant : {false, true}) {
      std::unique_ptr<Automaton> automaton = a.make();
      SCOPED_TRACE(std::string(a.name) + (irredundant ? " irredundant" : ""));
      // The kind of cover is set in the description, from which both ways of making the table read
      // it. A difference therefore comes from the rendering or the numbering, not from another
      // cover.
      automaton_description description = description_of(*automaton->fsm);
      description.irredundant_conditions = irredundant;
      const std::string expected = table_from_transitions(*automaton->fsm, description);
      EXPECT_EQ(table_from_rendered_rows(*automaton->fsm, description), expected);
      // Two tables without content would also compare equal; the row count line shows that
      // something was written.
      EXPECT_NE(expected.find(".p "), std::string::npos);
    }
  }
}

TEST(KissRows, NumbersAreFilledIntoEveryRowOfATransition) {
  std::unique_ptr<Automaton> automaton = make_without_outputs();
  kiss_row_renderer renderer(automaton->manager, {FSM_input(FSM_pure, "a"), FSM_input(FSM_pure, "b")}, false);
  std::string text;
  const bdd either = automaton->any(automaton->var("a"), automaton->var("b"));
  // As disjoint cubes, a + b is a and then !a.b, hence the two rows "1-" and "01".
  EXPECT_EQ(renderer.append_transition(either, "", text), 2u);
  std::string rows;
  // The state numbers are written as given, with no shift. An empty output column adds nothing, so
  // a row is just the inputs and the two numbers.
  EXPECT_EQ(append_numbered_rows(text, 2, 0, 41, rows), 2);
  EXPECT_EQ(rows, "1- 0 41\n01 0 41\n");
  // The same text is numbered a second time, with numbers of other lengths: numbering only reads
  // the rendered text and can be repeated.
  rows.clear();
  EXPECT_EQ(append_numbered_rows(text, 2, 123456, 7, rows), 2);
  EXPECT_EQ(rows, "1- 123456 7\n01 123456 7\n");
  struct rows_part {
    std::uint64_t first_row, most_rows;
    long appended;
    const char* rows;
  };
  // A window on the two rows: it begins at first_row and is cut at the last one, so {1, 5} gives
  // one row. An empty window, or one starting at or past the end such as {2, 1}, gives 0 rows,
  // which is not the -1 of a refused text.
  const rows_part parts[] = {
      {0, 1, 1, "1- 0 41\n"}, {1, 1, 1, "01 0 41\n"}, {1, 5, 1, "01 0 41\n"},
      {0, 0, 0, ""},           {2, 1, 0, ""},          {9, 9, 0, ""},
  };
  for (const rows_part& part : parts) {
    // Text already there shows that rows are appended, and that a window without rows leaves the
    // string alone.
    rows = "kept ";
    EXPECT_EQ(append_numbered_rows(text, 2, 0, 41, rows, part.first_row, part.most_rows), part.appended)
        << part.first_row << "+" << part.most_rows;
    EXPECT_EQ(rows, std::string("kept ") + part.rows) << part.first_row << "+" << part.most_rows;
  }
}

// The parity of 14 inputs has 8192 rows under either value, more than the
// writer numbers at once: every input vector comes once, to the right state.
TEST(KissRows, ATransitionOfThousandsOfRowsGivesEveryRowOnce) {
  constexpr int width = 14;
  std::vector<std::string> names;
  std::list<FSM_input> inputs;
  for (int i = 0; i < width; ++i) {
    names.push_back("i" + std::to_string(i));
    inputs.emplace_back(FSM_pure, names.back());
  }
  Automaton automaton(names);
  bddpp_manager* m = &automaton.manager;
  bdd parity = automaton.zero();
  // Flipping any one input flips the parity, so no cube can leave an input out: each row is one
  // full vector, and either value has 2^13 = 8192 of them.
  for (const std::string& name : names) parity = m->Bdd_xor(parity, automaton.var(name));
  automaton.build("parity", inputs, {},
                  {FSM_transition(m, 1, 2, parity, automaton.zero()),
                   FSM_transition(m, 1, 1, m->Bdd_not(parity), automaton.zero()),
                   FSM_transition(m, 2, 1, automaton.one(), automaton.zero())});
  const automaton_description description = description_of(*automaton.fsm);
  for (const bool rendered : {false, true}) {
    SCOPED_TRACE(rendered ? "rendered rows" : "transitions");
    const std::string table = rendered ? table_from_rendered_rows(*automaton.fsm, description)
                                       : table_from_transitions(*automaton.fsm, description);
    // 8192 rows for each of the two transitions of state 1, and a single row for the always true
    // one of state 2: 2 * 8192 + 1 = 16385.
    EXPECT_NE(table.find(".p 16385\n"), std::string::npos);
    std::istringstream lines(table);
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
      // Keeps the rows of state 1, which the table numbers 0: 14 input characters, " 0 " and a
      // one-digit next state make 18 characters. Header lines and the row of state 2 fall through.
      if (line.size() != width + 4 || line.compare(width, 3, " 0 ") != 0) continue;
      const std::string vector = line.substr(0, width);
      // A dash would stand for two vectors at once, and comparing the rows as strings would then
      // miss an overlap.
      ASSERT_EQ(vector.find('-'), std::string::npos) << line;
      const bool odd = std::count(vector.begin(), vector.end(), '1') % 2 == 1;
      EXPECT_EQ(line.back(), odd ? '1' : '0') << line;
      EXPECT_TRUE(seen.insert(vector).second) << "twice: " << line;
    }
    // No vector came twice and all 2^14 = 16384 were seen, so none is missing.
    EXPECT_EQ(seen.size(), std::size_t(1) << width);
  }
}

// The rows of each column, as a set: the order of a cover's cubes is the
// cover's own.
std::set<std::string> row_set(const condition_rows& rows, std::size_t width) {
  std::set<std::string> set;
  // The columns follow one another without separators, so row r starts at r * width: "1-00" with
  // width 2 is "1-" and "00".
  for (std::size_t r = 0; r < rows.count; ++r) set.insert(rows.columns.substr(r * width, width));
  return set;
}

// Rows are made once for the whole process and found again by the
// condition's serial form, from any manager, but only by makers of the same
// kind: the same cover, the same inputs in the same order.
TEST(KissRows, RowsMadeInOneManagerServeAnotherOfTheSameKindOnly) {
  const std::vector<FSM_input> a_then_b = {FSM_input(FSM_pure, "a"), FSM_input(FSM_pure, "b")};
  const std::vector<FSM_input> b_then_a = {FSM_input(FSM_pure, "b"), FSM_input(FSM_pure, "a")};
  struct kind_case {
    const char* what;
    const std::vector<FSM_input>* inputs;
    bool irredundant;
    std::set<std::string> rows;  // of a | !b
  };
  // One function throughout, so its serial form alone could not tell the four kinds apart. The
  // disjoint cover is a and !a.!b, the irredundant one a and !b. Columns follow the order of the
  // inputs, not of the manager's variables: a is "1-" in the first order and "-1" in the second.
  const kind_case cases[] = {
      {"disjoint cubes, a then b", &a_then_b, false, {"1-", "00"}},
      {"irredundant, a then b", &a_then_b, true, {"1-", "-0"}},
      {"disjoint cubes, b then a", &b_then_a, false, {"-1", "00"}},
      {"irredundant, b then a", &b_then_a, true, {"-1", "0-"}},
  };
  // In the second round, rows of all four kinds have already been made, each in a manager that is
  // gone by then; each maker must still get those of its own kind.
  for (int round = 0; round < 2; ++round) {
    for (const kind_case& c : cases) {
      Automaton automaton({"a", "b"});
      condition_rows_maker make_rows(automaton.manager, c.inputs->data(), 2, c.irredundant);
      const bdd condition = automaton.any(automaton.var("a"), automaton.no("b"));
      EXPECT_EQ(row_set(make_rows(condition), 2), c.rows) << c.what << ", round " << round;
    }
  }
}

// The cover's cubes as columns over `inputs`, in the cover's order: what
// the rows of a condition are, made without any memo.
condition_rows rows_made_directly(bddpp_manager& manager, const std::vector<std::string>& inputs,
                                  const bdd& condition, bool irredundant = true) {
  std::list<bdd> cover;
  condition_cover(manager, condition, irredundant, 0, cover);
  condition_rows rows;
  for (const bdd& cube : cover) {
    // One entry per variable of the manager, found by variable index and not by input position.
    // The value 2 means the cube does not mention the variable and picks '-' from "01-", as 0 and
    // 1 pick their digits.
    std::vector<int> literals(manager.nb_vars, 2);
    // The cube that is always true has no literals to read, so all its entries stay 2 and its row
    // is all dashes.
    if (!manager.Bdd_is_tautology(cube, 1)) manager.Bdd_to_literals(cube, literals.data());
    for (const std::string& input : inputs) rows.columns += "01-"[literals[manager.Index_var_by_name(input)]];
  }
  rows.count = cover.size();
  return rows;
}

// Random functions of the inputs, the seed making them new to the
// process-wide memo.
std::vector<bdd> random_conditions(Automaton& automaton, const std::vector<std::string>& inputs, unsigned seed,
                                   std::size_t count) {
  std::mt19937 random(seed);
  std::vector<bdd> conditions;
  for (std::size_t k = 0; k < count; ++k) {
    bdd condition = automaton.zero();
    for (int cube = 0; cube < 6; ++cube) {
      bdd product = automaton.one();
      for (const std::string& input : inputs) {
        // Each input is negated, plain or left out of the product: choices 0, 2, 1 for a, b, c
        // give !a.c. The generator's sequence is fixed by the seed, so a failing condition can be
        // made again.
        const unsigned choice = random() % 3;
        if (choice < 2) product = automaton.all(product, choice == 0 ? automaton.no(input) : automaton.var(input));
      }
      condition = automaton.any(condition, product);
    }
    conditions.push_back(condition);
  }
  return conditions;
}

// A thread with a manager of its own makes a share of the rows of a
// state's conditions, reading them in the poster's manager: the rows are
// those the poster's cover gives.
TEST(KissRows, RowsMadeWithAThreadThatHelpsAreTheRowsOfTheCover) {
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  std::vector<FSM_input> inputs;
  for (const std::string& name : names) inputs.push_back(FSM_input(FSM_pure, name));
  Automaton helper_automaton(names);
  // Made here but used by the helper thread alone, with a manager no other thread works in.
  condition_rows_maker helper_rows(helper_automaton.manager, inputs.data(), static_cast<int>(inputs.size()), true);
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> helped{0};
  shared_work::helpers registration([] {});
  // The thread asks for work in a loop until told to stop, and counts only the calls that report
  // having helped.
  std::thread helper([&] {
    while (!stopping.load())
      if (helper_rows.help_others()) ++helped;
  });
  // Whether the helper gets a share before the poster is done depends on scheduling, so rounds are
  // repeated until it has helped once, 20 at most. The round is also the seed: conditions seen
  // before could be found in the memo and leave nothing to share.
  for (unsigned round = 1; round <= 20 && helped.load() == 0; ++round) {
    Automaton automaton(names);
    condition_rows_maker make_rows(automaton.manager, inputs.data(), static_cast<int>(inputs.size()), true);
    const std::vector<bdd> conditions = random_conditions(automaton, names, round, 300);
    std::vector<condition_rows> rows;
    make_rows.make_all(conditions, rows);
    ASSERT_EQ(rows.size(), conditions.size());
    for (std::size_t k = 0; k < conditions.size(); ++k) {
      // Both the count and the order of the cubes must agree, whichever thread made the rows.
      const condition_rows expected = rows_made_directly(automaton.manager, names, conditions[k]);
      EXPECT_EQ(rows[k].count, expected.count) << "round " << round << ", condition " << k;
      EXPECT_EQ(rows[k].columns, expected.columns) << "round " << round << ", condition " << k;
    }
  }
  // The flag has to be set before the join, as the helper's loop has no other way to end.
  stopping.store(true);
  helper.join();
  // Without this the test could pass with all the rows made by the poster alone.
  EXPECT_GT(helped.load(), 0u);
}

// The covers are made in a manager of their own, emptied whenever it has
// grown past its bound: before every condition, now and then, or never in
// this run. The rows stay those of the cover in the condition's manager.
TEST(KissRows, RowsMadeInAManagerEmptiedOnTheWayAreTheRowsOfTheCover) {
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  std::vector<FSM_input> inputs;
  for (const std::string& name : names) inputs.push_back(FSM_input(FSM_pure, name));
  // Each bound has a seed of its own. With a shared seed, the later cases could take the rows of
  // the first from the process-wide memo and make no covers under their own bound.
  const struct {
    std::size_t cover_nodes_at_most;
    unsigned seed;
  } cases[] = {{0, 1001}, {300, 1002}, {std::size_t(1) << 16, 1003}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cover_nodes_at_most);
    Automaton automaton(names);
    condition_rows_maker make_rows(automaton.manager, inputs.data(), static_cast<int>(inputs.size()), true,
                                   c.cover_nodes_at_most);
    for (const bdd& condition : random_conditions(automaton, names, c.seed, 200)) {
      const condition_rows rows = make_rows(condition);
      const condition_rows expected = rows_made_directly(automaton.manager, names, condition);
      ASSERT_EQ(rows.count, expected.count);
      ASSERT_EQ(rows.columns, expected.columns);
    }
  }
}

// A memo that keeps nothing and finds nothing is soon no longer asked: the
// conditions are then carried into the covers' manager as they are, also
// after their manager collected and its freed nodes hold other functions.
TEST(KissRows, RowsMadeWithoutLookingUpAFullMemoAreTheRowsOfTheCover) {
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g"};
  std::vector<FSM_input> inputs;
  for (const std::string& name : names) inputs.push_back(FSM_input(FSM_pure, name));
  for (const bool irredundant : {true, false}) {
    SCOPED_TRACE(irredundant);
    Automaton automaton(names);
    // The maker is given a pointer to this memo, so it is declared first and outlives the maker.
    shared_memo full(0);
    condition_rows_maker make_rows(automaton.manager, inputs.data(), static_cast<int>(inputs.size()), irredundant,
                                   std::size_t(1) << 16, &full);
    bdd_collector collector(&automaton.manager);
    for (unsigned round = 0; round < 2; ++round) {
      // One and a half windows of conditions per round, so that some are still to come once a
      // whole window of lookups has found nothing.
      const std::vector<bdd> conditions =
          random_conditions(automaton, names, 2001 + round, 3 * memo_lookups::window / 2);
      for (const bdd& condition : conditions) {
        const condition_rows rows = make_rows(condition);
        const condition_rows expected = rows_made_directly(automaton.manager, names, condition, irredundant);
        ASSERT_EQ(rows.count, expected.count);
        ASSERT_EQ(rows.columns, expected.columns);
      }
      // The same maker goes on after the collection, while the next round builds new functions in
      // the manager. Whatever it still knows of nodes from this round must not be taken for them.
      collector.collect();
    }
  }
}

TEST(KissRows, TextThatIsNoRenderedTransitionIsRefused) {
  struct malformed {
    const char* what;
    std::string text;
    std::size_t input_width;
  };
  // Each text breaks off or contradicts itself at another place. In the third, the count says 3
  // but only two columns of width 2 follow; the last has width 0, where missing columns alone
  // would not give it away.
  const malformed cases[] = {
      {"empty", "", 2},
      {"count without its end", std::string(1, '\x81'), 2},
      {"more rows than columns", std::string("\x03 1\n") + "10 01 ", 2},
      {"no end of line", std::string("\x01 1") + "10 ", 2},
      {"nothing after the count", std::string("\x01"), 0},
  };
  for (const malformed& c : cases) {
    // A refused text must leave the caller's string untouched, with no half-written rows in it.
    std::string rows = "kept";
    EXPECT_EQ(append_numbered_rows(c.text, c.input_width, 1, 2, rows), -1) << c.what;
    EXPECT_EQ(rows, "kept") << c.what;
  }
}

}  // namespace
