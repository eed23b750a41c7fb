/*
 * Builds tables of rows directly, without a netlist, and checks the expressions they convert to. A
 * small forest supplies the variables; a table is converted against it and the result is compared
 * by its truth table over a and b. Tables that must be refused are converted in a child process,
 * because the refusal ends the process. A last test checks that copies of a table do not share
 * names or rows.
 */
#include "blif/equation_blif.h"

#include "bdd/bddpp.h"
#include "blif_reading.h"
#include "expr/Bddexpression.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using rows = std::list<std::list<int>>;
// The value a row holds for "-": the input is free. The row "0- 1" is therefore {0, dash, 1}.
constexpr int dash = 2;

struct conversion_case {
  const char* what;
  std::list<std::string> names;
  rows table;
  std::string truth_table;  // over a, b (a most significant), from 00 to 11
};

// Failure messages name the case.
void PrintTo(const conversion_case& c, std::ostream* os) { *os << c.what; }

class TableConversion : public ::testing::TestWithParam<conversion_case> {};

// A forest with the variables a, b and y.
struct small_forest {
  Bddexpressionwood wood;
  // The order of creation fixes the indices: a is 0, b is 1 and y is 2. The lookup of the equation
  // of y relies on this.
  small_forest() {
    wood.New_var_last("a");
    wood.New_var_last("b");
    wood.New_var_last("y");
  }
  // The table object dies on return while the expression is still used, so the result must belong
  // to the forest and not to the table.
  Bddexpression* convert(std::list<std::string> names, rows table) {
    class_equation_blif equation;
    equation.add_vars(names);
    equation.add_pla(table);
    return equation.bddexpression_convert(&wood);
  }
};

TEST_P(TableConversion, DefinesTheOutput) {
  const conversion_case& c = GetParam();
  small_forest forest;
  Bddexpression* equation = forest.convert(c.names, c.table);
  ASSERT_NE(equation, nullptr);
  // Index 2 is y, the third variable of the forest, even when the table names fewer inputs.
  EXPECT_EQ(forest.wood.Exp_table()[2], equation) << "the equation defines y";
  EXPECT_EQ(equation->name, "y");
  EXPECT_EQ(blif_test::truth_table(*forest.wood.manager, equation->BddExp, {"a", "b"}), c.truth_table) << c.what;
}

// Rows with output 0 list where y is false: 1- and -1 exclude 10, 11 and 01, which leaves 00 and
// gives "1000". A short row {0} over a and b covers 00 and 01, hence "1100". An input the table
// does not name stays free, so a alone gives "0011".
const conversion_case conversion_cases[] = {
    {"11 1 is a and b", {"a", "b", "y"}, {{1, 1, 1}}, "0001"},
    {"0- 1 and -0 1 is not a or not b", {"a", "b", "y"}, {{0, dash, 1}, {dash, 0, 1}}, "1110"},
    {"11 0 lists where y is false", {"a", "b", "y"}, {{1, 1, 0}}, "1110"},
    {"1- 0 and -1 0 is not (a or b)", {"a", "b", "y"}, {{1, dash, 0}, {dash, 1, 0}}, "1000"},
    {"the single name y with the row 1 is true", {"y"}, {{1}}, "1111"},
    {"the single name y without rows is false", {"y"}, {}, "0000"},
    {"a row without output value is an ON row", {"a", "y"}, {{1}}, "0011"},
    {"a row shorter than the inputs leaves the rest free", {"a", "b", "y"}, {{0}}, "1100"},
    {"an output value - is an ON row", {"a", "b", "y"}, {{1, 0, dash}}, "0010"},
    {"a row of - only with output 1 is true", {"a", "b", "y"}, {{dash, dash, 1}}, "1111"},
    {"repeated rows count once", {"a", "b", "y"}, {{0, 1, 1}, {0, 1, 1}}, "0100"},
    {"no rows is false whatever the inputs", {"a", "b", "y"}, {}, "0000"},
};

INSTANTIATE_TEST_SUITE_P(Conversion, TableConversion, ::testing::ValuesIn(conversion_cases));

struct refused_case {
  const char* what;
  std::list<std::string> names;
  rows table;
  std::string message;
};

// Failure messages name the case.
void PrintTo(const refused_case& c, std::ostream* os) { *os << c.what; }

class RefusedTables : public ::testing::TestWithParam<refused_case> {};

TEST_P(RefusedTables, EndTheProcessWithCodeOne) {
  const refused_case& c = GetParam();
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] {
    small_forest forest;
    forest.convert(c.names, c.table);
  });
  EXPECT_EQ(result.exit_code, 1) << c.what;
  EXPECT_EQ(result.err, c.message + "\n") << c.what;
}

// With the names a and y a row may hold two values, so {1, 1, 1} is too long. The row {0} has no
// output value and counts as an ON row, which clashes with {1, 1, 0}.
const refused_case refused_cases[] = {
    {"a row longer than the names", {"a", "y"}, {{1, 1}, {1, 1, 1}}, "error in blif definition about y variable"},
    {"rows with output 0 and 1 together",
     {"a", "b", "y"},
     {{1, 1, 1}, {0, 0, 0}},
     "error in blif definition: the table of y mixes rows with output 0 and rows with output 1"},
    {"a row without output value among rows with output 0",
     {"a", "b", "y"},
     {{1, 1, 0}, {0}},
     "error in blif definition: the table of y mixes rows with output 0 and rows with output 1"},
    {"a name without variable", {"a", "c", "y"}, {{1, 1, 1}}, "error in blif definition: unknown signal c in the table of y"},
    {"an output without variable", {"a", "w"}, {{1, 1}}, "error in blif definition: unknown signal w in the table of w"},
};

INSTANTIATE_TEST_SUITE_P(Conversion, RefusedTables, ::testing::ValuesIn(refused_cases));

// Both the caller's list and the original are changed after the copy, so a shared list would show
// up in the copy.
TEST(Conversion, TableCopiesOwnTheirNamesAndRows) {
  class_equation_blif original;
  std::list<std::string> names{"a", "y"};
  rows table{{1, 1}};
  original.add_vars(names);
  original.add_pla(table);
  class_equation_blif copy(original);
  names.push_back("z");
  original.my_vars().clear();
  EXPECT_EQ(copy.my_vars(), (std::list<std::string>{"a", "y"}));
  EXPECT_EQ(copy.pla, table);
  // The argument is the object's own list, so add_vars must not empty its list before it has read
  // the argument.
  copy.add_vars(copy.my_vars());
  EXPECT_EQ(copy.my_vars(), (std::list<std::string>{"a", "y"}));
}

}  // namespace
