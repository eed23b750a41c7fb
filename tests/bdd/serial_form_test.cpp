// Functions carried between managers as bytes: the same function comes out,
// as the one node the reading manager has for it, and bytes that are no
// serial form are refused.

#include "bdd/serial_form.h"

#include "truth_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using bdd_test::truth_table;

// Five is the limit of the oracle, whose 32-bit mask has one bit for each of the 2^5 assignments.
constexpr int variables = 5;

// A manager with x0 ... x4, as each of two threads would build it.
struct manager_with_variables {
  // Two objects built this way give the same index to the same variable, which the comparison of
  // truth tables across managers relies on.
  manager_with_variables() {
    for (int i = 0; i < variables; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  }
  bddpp_manager m;
  std::vector<bdd> x;
};

// Ends at a literal when depth reaches 0, or earlier in about one call out of five.
bdd random_function(manager_with_variables& v, std::mt19937& random, int depth) {
  const bdd& variable = v.x[random() % variables];
  if (depth == 0 || random() % 5 == 0) return random() % 2 == 0 ? variable : v.m.Bdd_not(variable);
  const bdd left = random_function(v, random, depth - 1), right = random_function(v, random, depth - 1);
  switch (random() % 3) {
    case 0: return v.m.Bdd_and(left, right);
    case 1: return v.m.Bdd_or(left, right);
    // !(left . !right) is !left + right, so complemented operands and results occur in the sample
    // as well.
    default: return v.m.Bdd_not(v.m.Bdd_and(left, v.m.Bdd_not(right)));
  }
}

TEST(SerialForm, FunctionsTravelToAnotherManagerAsTheSameFunction) {
  manager_with_variables from, to;
  std::mt19937 random(7);
  // Constants and single literals, one of them negated, come first as the smallest cases.
  std::vector<bdd> functions{from.m.Bdd_one(), from.m.Bdd_zero(), from.x[0], from.m.Bdd_not(from.x[4])};
  for (int k = 0; k < 200; ++k) functions.push_back(random_function(from, random, 5));
  // Several forms one after the other, as a batch result holds them.
  std::string bytes;
  bdd_serial_forms memo(&from.m);
  for (std::size_t k = 0; k < functions.size(); ++k) {
    // The two writers alternate on the same byte string, so their forms must be interchangeable
    // for the reader and follow each other without a separator.
    if (k % 2 == 0) Bdd_append_serial_form(functions[k], bytes);
    else memo.append(functions[k], bytes);
  }
  std::size_t position = 0;
  for (const bdd& f : functions) {
    // Skipping advances a copy of the position. It must stop exactly where reading stops, or a
    // caller that skips a form would lose its place.
    std::size_t skipped = position;
    ASSERT_TRUE(Bdd_skip_serial_form(bytes, skipped));
    bdd read;
    ASSERT_TRUE(Bdd_read_serial_form(&to.m, bytes, position, read));
    EXPECT_EQ(position, skipped);
    EXPECT_EQ(read.manager_ref(), &to.m);
    // The two handles belong to different managers, so the functions are compared by their values.
    EXPECT_EQ(truth_table(read, variables), truth_table(f, variables));
  }
  // Reading must use up the bytes completely, with nothing left after the last form.
  EXPECT_EQ(position, bytes.size());
}

TEST(SerialForm, TheSameFunctionReadTwiceIsTheSameNode) {
  manager_with_variables from, to;
  std::mt19937 random(11);
  const bdd f = random_function(from, random, 6);
  std::string bytes;
  Bdd_append_serial_form(f, bytes);
  Bdd_append_serial_form(from.m.Bdd_not(f), bytes);
  std::size_t position = 0;
  bdd first, second;
  ASSERT_TRUE(Bdd_read_serial_form(&to.m, bytes, position, first));
  ASSERT_TRUE(Bdd_read_serial_form(&to.m, bytes, position, second));
  // The negation was written as a form of its own, yet must come out as the negation of the first
  // handle in the new manager.
  EXPECT_EQ(second, to.m.Bdd_not(first));
  // Goes back to the start and reads the first form again: the nodes already present must be
  // found, not duplicated.
  std::size_t again = 0;
  bdd third;
  ASSERT_TRUE(Bdd_read_serial_form(&to.m, bytes, again, third));
  EXPECT_EQ(third, first);
}

TEST(SerialForm, BytesThatAreNoFormAreRefused) {
  manager_with_variables from;
  bddpp_manager fewer;  // no variables at all
  const bdd f = from.m.Bdd_and(from.x[1], from.m.Bdd_or(from.x[3], from.m.Bdd_not(from.x[4])));
  std::string form;
  Bdd_append_serial_form(f, form);
  const struct {
    const char* what;
    std::string bytes;
    bddpp_manager* into;
  } cases[] = {
      {"empty", "", &from.m},
      {"cut short", form.substr(0, form.size() - 1), &from.m},
      {"cut in the nodes", form.substr(0, 3), &from.m},
      {"a child after its parent", std::string{1, 0, 4, 0}, &from.m},
      {"more nodes than bytes", std::string{'\x7f'}, &from.m},
      {"a variable the manager lacks", form, &fewer},
  };
  // A refusal has two parts: the call returns false, and the handle passed in stays empty. Both
  // the position and the handle are fresh for each case.
  for (const auto& c : cases) {
    std::size_t position = 0;
    bdd read;
    EXPECT_FALSE(Bdd_read_serial_form(c.into, c.bytes, position, read)) << c.what;
    EXPECT_EQ(read.node(), nullptr) << c.what;
  }
}

}  // namespace
