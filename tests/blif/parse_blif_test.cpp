/*
 * Checks the grammar of the blif reader on small netlists written in the tests. Most tests go
 * through read_netlist and compare what comes back: the result code, the captured standard error,
 * the log that holds both the trace and the scanner's echo, and the automaton. One table drives
 * the syntax error cases, and a scripted lexer feeds the parser a token code that the grammar does
 * not know. A failed preparse ends the process, so that case runs in a child.
 */
#include "blif/parse_blif.h"

#include "automaton/b_automaton.h"
#include "blif/lex_blif.h"
#include "blif_reading.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using blif_test::read_netlist;
using blif_test::reading;

// The line of standard error `from_end` lines before its last one.
std::string line_from_end(const std::string& text, int from_end) {
  // Only one final newline is dropped, so "a\nb\nc\n" gives "c" for 0 and "a" for 2. Asking for
  // more lines than there are gives an empty string, which makes a comparison fail without reading
  // out of range.
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  for (int i = 0; i < from_end; ++i) {
    std::size_t end = body.rfind('\n');
    body = end == std::string::npos ? "" : body.substr(0, end);
  }
  std::size_t start = body.rfind('\n');
  return start == std::string::npos ? body : body.substr(start + 1);
}

// netlist is the whole text handed to the reader. place must start with "line " and a number
// followed by a colon, because the test cuts the number out of it.
struct syntax_case {
  const char* where;
  std::string netlist;
  std::string message;
  std::string place;  ///< the line after the parser's message
};

// Failure messages name the case.
void PrintTo(const syntax_case& c, std::ostream* os) { *os << c.where; }

class SyntaxErrors : public ::testing::TestWithParam<syntax_case> {};

TEST_P(SyntaxErrors, NameTheOffendingAndTheExpectedTokensThenTheLine) {
  const syntax_case& c = GetParam();
  reading outcome = read_netlist(c.netlist);
  EXPECT_EQ(outcome.result, 1) << c.where;
  // The last three lines of standard error are, in order, the message, the place and the editor
  // form; counting from the end skips the progress lines written before them.
  EXPECT_EQ(line_from_end(outcome.err, 2), c.message) << c.where;
  EXPECT_EQ(line_from_end(outcome.err, 1), c.place) << c.where;
  // The same place in the form editors jump to: "net.blif:<line>: <message>".
  const std::string line_number = c.place.substr(5, c.place.find(':') - 5);
  EXPECT_EQ(line_from_end(outcome.err, 0), "net.blif:" + line_number + ": " + c.message) << c.where;
}

const std::string header = ".model m\n.inputs a\n.outputs z\n";
// Where only the end of the input may come, the message says what is wrong
// in a designer's words rather than the parser's.
const std::string text_after_end = "text after .end: the netlist's one model ends at its .end, remove what follows";

const syntax_case syntax_cases[] = {
    {"at the start of the input", ".inputs a\n.model m\n.end\n",
     "syntax error, unexpected TOKEN_inputs, expecting TOKEN_model", "line 1: .inputs a"},
    {"after .model", ".model\n.end\n", "syntax error, unexpected TOKEN_end, expecting TOKEN_ident", "line 2: .end"},
    {"after .names", header + ".names\n1\n.end\n", "syntax error, unexpected TOKEN_NL, expecting TOKEN_ident", "line 4: .names"},
    {"after the values of a row, at the end of the file", header + ".names a z\n1 1",
     "syntax error, unexpected $end, expecting TOKEN_NL", "line 5: 1 1"},
    {"a line that continues a latch without a backslash", header + ".latch a q 0\n1\n.end\n",
     "syntax error, unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end", "line 5: 1"},
    {"a line that continues the inputs without a backslash", ".model m\n.inputs a\nb\n.end\n",
     "syntax error, unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end", "line 3: b"},
    {"a missing .end", header + ".names a z\n1 1\n",
     "syntax error, unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end", "line 6: end of file"},
    {"text after .end", header + ".names a z\n1 1\n.end\nmore\n", text_after_end, "line 7: more"},
    {"a second .end", header + ".names a z\n1 1\n.end\n\n.end\n", text_after_end, "line 8: .end"},
    {"a word after .end on its line", header + ".end more\n", text_after_end, "line 4: .end more"},
};

INSTANTIATE_TEST_SUITE_P(Grammar, SyntaxErrors, ::testing::ValuesIn(syntax_cases));

// Hands the parser a fixed list of token codes.
class token_list_lexer : public blifFlexLexer {
 public:
  explicit token_list_lexer(std::vector<int> codes) : codes_(std::move(codes)) {}
  // Returns 0 once the list is used up, the code by which a generated parser knows the end of its
  // input.
  int yylex() override { return next_ < codes_.size() ? codes_[next_++] : 0; }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
};

TEST(Grammar, UnknownTokenCodesAreNamedUndefined) {
  class_blif_parser reader;
  token_list_lexer lexer({300});
  reader.lexer = &lexer;
  // Set by hand because no preparse runs here; a successful preparse leaves ready at 1.
  reader.ready = 1;
  std::fstream log;
  testing::internal::CaptureStderr();
  int result = reader.parse(log, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "syntax error, unexpected $undefined, expecting TOKEN_model\n");
  EXPECT_EQ(result, 1);
}

TEST(Grammar, TextAfterEndStillBuildsTheAutomatonFirst) {
  reading outcome = read_netlist(header + ".names a z\n1 1\n.end\n.names a z\n");
  // The result is 1 although the automaton exists and the parser has reported that it terminated:
  // the leftover text is noticed only after the final reduction. A non-null automaton is therefore
  // no proof of success; callers have to look at the result.
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.err,
            // one line per word after .end, the last word twice
            "preparsing file ...\npreparsing file ...\npreparsing file ...\npreparsing file ...\n"
            "parsing terminated ...\n"
            + text_after_end + "\nline 7: .names a z\nnet.blif:7: " + text_after_end + "\n");
  EXPECT_NE(outcome.reader->automaton, nullptr);
  EXPECT_EQ(outcome.reader->ready, 0);
}

TEST(Grammar, AModelAndAnEndAloneMakeAnAutomatonWithoutState) {
  reading outcome = read_netlist(".model m\n.end\n");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.err, "preparsing file ...\nparsing terminated ...\n");
  ASSERT_NE(outcome.reader->automaton, nullptr);
  EXPECT_EQ(outcome.reader->automaton->nb_state_vars(), 0);
  EXPECT_EQ(outcome.reader->automaton->wood->exp_number(), 0);
  // ready goes back to 0 after a parse, whether it succeeded, as here, or failed on text after
  // .end.
  EXPECT_EQ(outcome.reader->ready, 0);
}

TEST(Grammar, LongNameListsNeverExhaustTheParserStack) {
  // Lists are left-recursive, so the stack stays shallow however long they are.
  std::ostringstream netlist;
  netlist << ".model m\n.inputs";
  // A right-recursive list would keep one stack entry per name until its end; 30000 names are far
  // more than the 10000 entries Bison allows by default.
  for (int i = 0; i < 30000; ++i) netlist << " i" << i;
  netlist << "\n.outputs z\n.names i0 z\n1 1\n.end\n";
  reading outcome = read_netlist(netlist.str());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.reader->automaton->nb_inputs(), 30000);
}

TEST(Grammar, LatchesGetTheirInitialValues) {
  reading outcome = read_netlist(header + ".latch a q1 1\n.latch a2 q2 0\n.latch a3 q3 1\n"
                                          ".names q1 q2 q3 a2\n111 1\n.names a a3\n1 1\n"
                                          ".names q1 z\n1 1\n.end\n");
  ASSERT_EQ(outcome.result, 0);
  b_automaton& automaton = *outcome.reader->automaton;
  // initial_values is a plain array indexed by latch, so the number of latches is settled before
  // it is read.
  ASSERT_EQ(automaton.nb_state_vars(), 3);
  EXPECT_EQ(automaton.initial_values[0], 1);
  EXPECT_EQ(automaton.initial_values[1], 0);
  EXPECT_EQ(automaton.initial_values[2], 1);
}

TEST(Grammar, TogglesExampleBecomesItsEquations) {
  reading outcome = read_netlist(
      ".model tog\n.inputs t\n.outputs z\n.latch n q 0\n.names t q n\n10 1\n01 1\n.names q z\n1 1\n.end\n");
  ASSERT_EQ(outcome.result, 0);
  class_blif_parser& reader = *outcome.reader;
  bddpp_manager& manager = *reader.automaton->manager_associe();
  // The layout puts the current state first, then the next state, the input and the output.
  EXPECT_EQ(blif_test::variable_names(manager), (std::vector<std::string>{"q", "n", "t", "z"}));
  // The rows "10" and "01" make n the exclusive or of t and q: 0 for 00, 1 for 01 and 10, 0 for
  // 11.
  EXPECT_EQ(blif_test::equation_table(reader, "n", {"t", "q"}), "0110");
  EXPECT_EQ(blif_test::equation_table(reader, "z", {"q"}), "01");
  EXPECT_EQ(reader.automaton->initial_values[0], 0);
  EXPECT_EQ(outcome.log, "");
}

TEST(Grammar, TraceLevelOneLogsEveryReduction) {
  reading outcome = read_netlist(
      ".model m\n.inputs a\n.outputs z\n.latch a q 1\n.names q a z\n1- 1\n.names y\n.end\n", 1);
  ASSERT_EQ(outcome.result, 0);
  // Reductions come bottom-up, so a name ("6") is logged before the rule that uses it. The
  // equation list starts empty: "7" appears once before the first latch, and each equation then
  // adds a "7,2". In the row "1- 1" the output column is read as a third element of the same value
  // list, which is why "17" is followed by two "17,2" before the product. A table without rows
  // takes "10,2" in place of "10".
  EXPECT_EQ(outcome.log,
            "6 --> m\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "6 --> a\n"
            "5 --> creation liste ident\n"
            "3,2 --> definition liste inputs\n"
            "6 --> z\n"
            "5 --> creation liste ident\n"
            "4,2 --> definition liste output\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> a\n"
            "12 --> def var suivante\n"
            "6 --> q\n"
            "13 --> def var actuelle\n"
            "14,2 --> valeur initiale 1\n"
            "9 --> def equation latch\n"
            "8 --> equation de latch\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> q\n"
            "5 --> creation liste ident\n"
            "6 --> a\n"
            "5,2 --> ajout ident liste\n"
            "6 --> z\n"
            "5,2 --> ajout ident liste\n"
            "11 --> def declaration bool\n"
            "18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "18,3 --> indiferent detecte :\n"
            "17,2 -->  add var liste\n"
            "18,2 --> operateur ``1 logique''\n"
            "17,2 -->  add var liste\n"
            "16 --> produit\n"
            "15 --> premier produit\n"
            "10 --> def equation bool\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> y\n"
            "5 --> creation liste ident\n"
            "11 --> def declaration bool\n"
            "10,2 --> def equation bool restreinte\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
  EXPECT_EQ(blif_test::equation_table(*outcome.reader, "y", {}), "0") << "a table without rows is false";
}

TEST(Grammar, TraceWriterWritesOnlyAtLevelOne) {
  std::ostringstream out;
  // The second number is left out when it is 1: (3, 2) gives "3,2" and (8, 1) gives just "8".
  // Levels 0 and 2 write nothing.
  blif_debuger_law(3, 2, "definition liste inputs", 1, out);
  blif_debuger_law(8, 1, "equation de latch", 1, out);
  blif_debuger_law(8, 1, "equation de latch", 0, out);
  blif_debuger_law(8, 1, "equation de latch", 2, out);
  EXPECT_EQ(out.str(), "3,2 --> definition liste inputs\n8 --> equation de latch\n");
}

TEST(Grammar, ScannerEchoGoesToTheLog) {
  reading outcome = read_netlist(".model m\r\n.inputs a\r\n.outputs z\r\n.names a z\r\n1 1\r\n");
  EXPECT_EQ(outcome.result, 1);
  // One carriage return per line of the netlist, five in all; the scanner passes on what its rules
  // do not match. The result is 1 because the text has no .end.
  EXPECT_EQ(outcome.log, "\r\r\r\r\r");
}

TEST(Grammar, FailedPreparseEndsTheRunBeforeAnyToken) {
  const std::string directory = netfold_test::make_temporary_directory();
  // The child is needed because the reader exits the process when the preparse fails, which would
  // otherwise end the whole test program. The directory is made by the parent so that it can still
  // read the log afterwards.
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] {
    blif_test::read_netlist("9 .model m\n.inputs a\n.outputs a\n.end\n", 0, false, directory);
  });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "preparsing file ...\n"
            "PARSING ERROR: sets of inputs and outputs are not exclusive !\n"
            " --> Found Signal(s): {a}\n"
            "\n"
            "net.blif:3: signal a is both an input and an output\n"
            "preparsing of blif file failed ! aborting ...\n");
  EXPECT_EQ(netfold_test::read_file(directory + "/net.log"), "");
}

}  // namespace
