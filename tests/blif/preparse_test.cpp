/*
 * Checks the first pass over a netlist, which collects the signal names from the words of the file
 * and declares the automaton's variables before the grammar runs. A test preparses a text, then
 * reads the declaration's name arrays through declared(), or the messages on standard error. On
 * success ready is 1 and the declaration is set; when inputs and outputs overlap, ready is 0 and
 * the declaration stays null, so declared() may be called only after a success.
 */
#include "blif/parse_blif.h"

#include "automaton/b_automaton.h"
#include "blif_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using blif_test::preparse_netlist;
using blif_test::reading;
using names = std::vector<std::string>;

names as_vector(const std::string* array, int count) {
  // A null array stands for an empty group; otherwise count must be the array's true length. The
  // names are copied.
  return array ? names(array, array + count) : names();
}

// The declaration's groups, in the variable layout order.
struct groups {
  names current_states, next_states, inputs, outputs, locals;
};

groups declared(const reading& outcome) {
  // The initializer below is positional, so its order must match the members of groups. Both state
  // groups share nb_state_vars, since a latch has one name in each.
  const b_autom_dec& declaration = *outcome.reader->declaration;
  return {as_vector(declaration.state_names, declaration.nb_state_vars),
          as_vector(declaration.next_state_names, declaration.nb_state_vars),
          as_vector(declaration.input_names, declaration.nb_inputs),
          as_vector(declaration.output_names, declaration.nb_outputs),
          as_vector(declaration.local_names, declaration.nb_locals)};
}

TEST(Preparse, DeclaresEachGroupInItsOrder) {
  reading outcome = preparse_netlist(
      ".model m\n.inputs b a\n.outputs z\n.names b t\n1 1\n.names t d\n0 1\n"
      ".latch d q 0\n.names q a z\n11 1\n.end\n");
  ASSERT_EQ(outcome.reader->ready, 1);
  groups g = declared(outcome);
  EXPECT_EQ(g.current_states, names{"q"});
  EXPECT_EQ(g.next_states, names{"d"});
  // Inputs are sorted by name, not kept in file order: "b a" becomes a, b.
  EXPECT_EQ(g.inputs, (names{"a", "b"}));
  EXPECT_EQ(g.outputs, names{"z"});
  EXPECT_EQ(g.locals, names{"t"}) << "a table output that feeds a latch is not a local";
  EXPECT_EQ(blif_test::variable_names(*outcome.reader->declaration->manager_associe()),
            (names{"q", "d", "a", "b", "z", "t"}));
  EXPECT_NE(outcome.reader->initial_values, nullptr);
}

TEST(Preparse, NamesAreOrderedByteWise) {
  reading outcome = preparse_netlist(".model m\n.inputs ab a B _ [1] a.0\n.end\n");
  // Byte values put capitals before "[" and "_", and these before small letters; "a.0" precedes
  // "ab" because "." is smaller than "b".
  EXPECT_EQ(declared(outcome).inputs, (names{"B", "[1]", "_", "a", "a.0", "ab"}));
}

TEST(Preparse, RefusesSignalsThatAreBothInputAndOutput) {
  reading outcome = preparse_netlist(".model m\n.inputs x a c\n.outputs c z x\n.end\n");
  EXPECT_EQ(outcome.reader->ready, 0);
  EXPECT_EQ(outcome.reader->declaration, nullptr);
  EXPECT_EQ(outcome.reader->initial_values, nullptr);
  EXPECT_EQ(outcome.err,
            "preparsing file ...\n"
            "PARSING ERROR: sets of inputs and outputs are not exclusive !\n"
            " --> Found Signal(s): {c,x}\n"
            "\n"
            "net.blif:3: signal c is both an input and an output\n"
            "net.blif:3: signal x is both an input and an output\n");
}

TEST(Preparse, CommentWordsAreNotSignals) {
  reading outcome = preparse_netlist(
      ".model m\n.inputs a#x y\n.outputs z\n.names a z # w\n# note 2 -x here\n1 1\n.end\n");
  // The "#" cuts "a#x" inside the word, and y after it is dropped as well.
  EXPECT_EQ(declared(outcome).inputs, names{"a"});
  EXPECT_EQ(declared(outcome).locals, names{});
}

TEST(Preparse, CommentHoldingEndIsOnlyAComment) {
  reading outcome = preparse_netlist(".model m\n.inputs a\n.outputs z\n.names a w\n# .end\n.names w z\n1 1\n.end\n");
  EXPECT_EQ(declared(outcome).locals, names{"w"});
  reading after_header = preparse_netlist(".model m\n.inputs a\n# .end b\n.names a w\n1 1\n.end\n");
  // If the .end in the comment counted, reading would stop there and the table output w would not
  // be declared.
  EXPECT_EQ(declared(after_header).inputs, names{"a"});
  EXPECT_EQ(declared(after_header).locals, names{"w"});
}

TEST(Preparse, SignalListsAddUpInAnyOrder) {
  // An empty .inputs or .outputs adds nothing and does not clear names gathered earlier.
  reading outcome = preparse_netlist(".model m\n.outputs z\n.inputs\n.inputs b\n.outputs\n.inputs a\n.outputs y\n.end\n");
  EXPECT_EQ(declared(outcome).inputs, (names{"a", "b"}));
  EXPECT_EQ(declared(outcome).outputs, (names{"y", "z"}));
}

TEST(Preparse, LoneBackslashIsSkippedAndOneBeforeALineEndIsNoPartOfTheName) {
  reading outcome = preparse_netlist(".model m\n.inputs a \\\n b c\\\n $0\\p[0:0] e\\\r\n.end\n");
  // Only a backslash right before the line end is cut, also when a carriage return stands between,
  // as after e. The one inside "$0\p[0:0]" stays part of the name.
  EXPECT_EQ(declared(outcome).inputs, (names{"$0\\p[0:0]", "a", "b", "c", "e"}));
}

TEST(Preparse, LatchFieldsAreTheWordsOfItsLineAndItsContinuations) {
  reading outcome =
      preparse_netlist(".model m\n.inputs clk\n.latch d q re \\\n clk 1\n.latch e r 0\n.names d\n1\n.names e\n.end\n");
  groups g = declared(outcome);
  EXPECT_EQ(g.current_states, (names{"q", "r"}));
  EXPECT_EQ(g.next_states, (names{"d", "e"}));
  // clk is listed under .inputs, yet its use as the latch's clock, on a continuation line, takes
  // it out of the inputs.
  EXPECT_EQ(g.inputs, names{}) << "the clock is no input";
  EXPECT_EQ(g.locals, names{});
}

TEST(Preparse, FileWithoutModelDeclaresNothing) {
  reading outcome = preparse_netlist(".inputs a\n.outputs z\n.names a z\n1 1\n.end\n");
  // The pass succeeds with no variables; refusing a text that does not start with .model is left
  // to the grammar.
  ASSERT_EQ(outcome.reader->ready, 1);
  EXPECT_EQ(outcome.reader->declaration->manager_associe()->nb_vars, 0);
  EXPECT_EQ(outcome.err, "");
}

TEST(Preparse, UnreadableFileCountsAsEmpty) {
  class_blif_parser reader;
  // The return value 1 does not tell whether the file could be opened; only the empty declaration
  // shows that nothing was read.
  EXPECT_EQ(reader.preparse("/nonexistent/net.blif"), 1);
  ASSERT_EQ(reader.ready, 1);
  EXPECT_EQ(reader.declaration->manager_associe()->nb_vars, 0);
}

struct end_case {
  std::string tail;
  int lines;
};

TEST(Preparse, WritesOneLinePerWordHandledAfterEnd) {
  // The count is the number of words after .end, plus one if the text ends in white space:
  // ".end\nx y\n" gives 2 + 1 = 3, ".end x" gives 1 and a bare ".end" gives 0.
  const end_case cases[] = {{".end\n", 1}, {".end", 0}, {".end\n\n  \n", 1}, {".end\nx y\n", 3}, {".end x", 1}};
  for (const end_case& c : cases) {
    reading outcome = preparse_netlist(".model m\n" + c.tail);
    std::string expected;
    for (int i = 0; i < c.lines; ++i) expected += "preparsing file ...\n";
    EXPECT_EQ(outcome.err, expected) << c.tail;
  }
}

}  // namespace
