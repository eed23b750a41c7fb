/*
 * Feeds short texts to the scanner and compares the tokens it returns and the characters it
 * echoes. A helper sets up the state the scanner shares with the reader, runs it to the end of
 * input and turns token codes into readable names. The cases cover newlines, comments, continued
 * lines, unusual names and annotations. Texts the scanner refuses run in a child process, whose
 * exit code and message are checked.
 */
#include "blif/lex_blif.h"

#include "blif/reader_errors.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Token codes as the grammar expects them; identifiers are shown with their
// text, "ident:v6.3".
std::string token_name(int code, const char* text) {
  // The keys must agree with the token codes of the grammar. The entries "0", "1" and "-" are row
  // values inside a table; the same characters elsewhere arrive as identifiers.
  static const std::map<int, std::string> names = {
      {0, "$end"},        {258, "NL"},     {259, "model"},  {260, "inputs"},
      {261, "outputs"},   {262, "latch"},  {263, "names"},  {264, "end"},
      {265, "0"},         {266, "1"},      {267, "-"},      {268, "ident"}};
  auto name = names.find(code);
  // An unlisted code is shown by its number, so it appears in the failed comparison instead of
  // stopping the test.
  if (name == names.end()) return "code " + std::to_string(code);
  // The entry for 268 in the map lets the search succeed and reach this line; its own text is not
  // returned.
  if (code == 268) return "ident:" + std::string(text);
  return name->second;
}

struct scan_result {
  std::vector<std::string> tokens;  // up to and without the end of input
  std::string echo;                 // what the scanner wrote to its output
};

scan_result scan(const std::string& text) {
  // Refusals quote the text as "scanned.blif".
  static std::string scanned;
  // The static string outlives this call, so the text registered on the next line remains in place
  // after the scan, until another scan replaces it.
  scanned = text;
  blif_set_netlist("scanned.blif", scanned);
  // The mode is a global that keeps the value the last scan left. Without this reset a text could
  // start as if it were in a table, and the result would depend on the order of the tests.
  lex_blif_newline_mode = 0;
  std::istringstream in(text);
  std::ostringstream out;
  blifFlexLexer lexer(&in, &out);
  lexer.yyrestart(&in);
  scan_result result;
  for (int code = lexer.yylex(); code != 0; code = lexer.yylex()) {
    // The text is copied at once, because the scanner reuses its buffer on the next call of yylex.
    result.tokens.push_back(token_name(code, lexer.YYText()));
    // Stops a scanner that never reports the end of input, so the test fails on its tokens instead
    // of running forever.
    if (result.tokens.size() > 1000) break;
  }
  result.echo = out.str();
  return result;
}

// The echo is compared as well, since a character that matches no rule would leave the tokens
// unchanged and show up there alone.
struct scanner_case {
  const char* what;
  std::string input;
  std::vector<std::string> tokens;
  std::string echo;
};

// Failure messages name the case.
void PrintTo(const scanner_case& c, std::ostream* os) { *os << c.what; }

class ScannerTokens : public ::testing::TestWithParam<scanner_case> {};

TEST_P(ScannerTokens, GivesTheTokensAndEchoesTheRest) {
  const scanner_case& c = GetParam();
  scan_result result = scan(c.input);
  EXPECT_EQ(result.tokens, c.tokens) << c.what;
  EXPECT_EQ(result.echo, c.echo) << c.what;
}

// In a table each value is a token, so "0-1 1" gives 0, -, 1 and 1, while a header line gives
// ident:1 for the same character. A run of newlines counts once, and a header keyword ends the
// table. Of the three carriage returns in that case two are echoed; the third stands on an
// otherwise empty line and goes with the newline run. The byte-order mark is split from the "b"
// after it because a hex escape would take b as another digit.
const scanner_case scanner_cases[] = {
    {"header lines give no newline token",
     ".model m\n.inputs a b\n.outputs z\n.latch d q 1\n.end\n",
     {"model", "ident:m", "inputs", "ident:a", "ident:b", "outputs", "ident:z", "latch", "ident:d",
      "ident:q", "ident:1", "end"},
     ""},
    {"table lines are separated by newline tokens; blanks inside a row mean nothing",
     ".names a b y\n0-1 1\n11 1\n",
     {"names", "ident:a", "ident:b", "ident:y", "NL", "0", "-", "1", "1", "NL", "1", "1", "1", "NL"},
     ""},
    {"a table ends where a header keyword comes",
     ".names y\n1\n.latch y q 0\n.names q z\n",
     {"names", "ident:y", "NL", "1", "NL", "latch", "ident:y", "ident:q", "ident:0", "names", "ident:q",
      "ident:z", "NL"},
     ""},
    {"a run of empty lines is one newline token", ".names y\n\n\n1\n", {"names", "ident:y", "NL", "1", "NL"}, ""},
    {"a line of blanks in a table belongs to the newline before it",
     ".names y\n1\n \t\v\f\n",
     {"names", "ident:y", "NL", "1", "NL"},
     ""},
    {"the first newlines of a file are skipped", "\n\n.model m\n", {"model", "ident:m"}, ""},
    {"comment lines and empty lines before .model give no token",
     "# one\n\n# two\n\n.model m\n",
     {"model", "ident:m"},
     ""},
    {"a comment ending a table line leaves that line's newline",
     ".names a y # comment\n1 1 # again\n0 0\n",
     {"names", "ident:a", "ident:y", "NL", "1", "1", "NL", "0", "0", "NL"},
     ""},
    {"a comment line inside a table gives no token", ".names y\n# comment\n1\n", {"names", "ident:y", "NL", "1", "NL"}, ""},
    {"end of input inside a comment ends the scan", ".model m # no newline", {"model", "ident:m"}, ""},
    {"a backslash continues a header line", ".inputs a \\\n b\n.outputs z\n", {"inputs", "ident:a", "ident:b", "outputs", "ident:z"}, ""},
    {"a continued table line still ends with a newline token",
     ".names a \\\n y\n1 \\\n1\n",
     {"names", "ident:a", "ident:y", "NL", "1", "1", "NL"},
     ""},
    {"names of digits, dots and dashes stay whole",
     ".inputs 7b 35 .q -n 1_n 0 - \\x\n.names 35 7b\n1 1\n",
     {"inputs", "ident:7b", "ident:35", "ident:.q", "ident:-n", "ident:1_n", "ident:0", "ident:-", "ident:\\x",
      "names", "ident:35", "ident:7b", "NL", "1", "1", "NL"},
     ""},
    {"a word that begins a line with a dot is a keyword only when it is one",
     ".inputs a\n.outputs .end\n", {"inputs", "ident:a", "outputs", "end"}, ""},
    {"outside a table, row values are names", "1a -b 0c 0 1 -\n", {"ident:1a", "ident:-b", "ident:0c", "ident:0", "ident:1", "ident:-"}, ""},
    {"carriage returns are echoed, and a line holding only one is empty",
     ".names y\r\n1\r\n\r\n",
     {"names", "ident:y", "NL", "1", "NL"},
     "\r\r"},
    {"vertical tab and form feed are blanks that end a name", "a\vb\fc", {"ident:a", "ident:b", "ident:c"}, ""},
    {"a byte-order mark at the start is not text", "\xEF\xBB\xBF.model m\n", {"model", "ident:m"}, ""},
    {"a byte-order mark elsewhere is part of a name", "a \xEF\xBB\xBF" "b", {"ident:a", "ident:\xEF\xBB\xBF" "b"}, ""},
    {"plain names", "x0 _1 @a a@b", {"ident:x0", "ident:_1", "ident:@a", "ident:a@b"}, ""},
    {"names of synthesis tools stay whole",
     "v6.3 [33] a-b a[0] $x s27.bench n12$2 a.names <x> \xe9t\xe9",
     {"ident:v6.3", "ident:[33]", "ident:a-b", "ident:a[0]", "ident:$x", "ident:s27.bench", "ident:n12$2",
      "ident:a.names", "ident:<x>", "ident:\xe9t\xe9"},
     ""},
    {"a name ends at a comment", "a#b c\nd", {"ident:a", "ident:d"}, ""},
    {"a backslash inside a name belongs to it, as Yosys writes them",
     "$0\\pending[0:0] d\\e f\\\\g h\\ i", {"ident:$0\\pending[0:0]", "ident:d\\e", "ident:f\\\\g", "ident:h\\", "ident:i"}, ""},
    {"a backslash before a line end continues the line, also after a name",
     ".inputs a\\\n b\\\r\n c\n.outputs z\n",
     {"inputs", "ident:a", "ident:b", "ident:c", "outputs", "ident:z"}, "\r"},
    {"an annotation line gives no token, its words included", ".outputs z\n.area 5 w\n.names a y\n",
     {"outputs", "ident:z", "names", "ident:a", "ident:y", "NL"}, ""},
    {"the newlines that end an annotation go with it", ".names y\n1\n.delay a 1 \\\n b 2\n\n.end\n",
     {"names", "ident:y", "NL", "1", "NL", "end"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ScannerTokens, ::testing::ValuesIn(scanner_cases));

// Checks the global mode after the scan has ended. It is 1 after a table's heading and 0 directly
// after .end.
TEST(Scanner, NewlineModeFollowsTheLastKeywordOrSkippedNewline) {
  scan(".names y\n");
  EXPECT_EQ(lex_blif_newline_mode, 1);
  scan(".names y\n.end");
  EXPECT_EQ(lex_blif_newline_mode, 0);
  // The same keyword with a newline after it leaves 1, not 0, so a mode of 1 does not by itself
  // mean that the scanner is inside a table.
  scan(".end\n");
  EXPECT_EQ(lex_blif_newline_mode, 1) << "skipping a newline run sets the mode";
}

// Both names are far longer than flex's usual 16 KB buffer, so the scanner has to enlarge it and
// move the text while a name is half read. The second begins after 100000 characters and ends in
// z, so a lost tail would be noticed; it is read again after .names, where the table state must
// hold too.
TEST(Scanner, NamesLongerThanTheBufferComeBackWhole) {
  const std::string first(100000, 'x');
  const std::string second = std::string(70000, 'y') + "z";
  scan_result result = scan(".inputs " + first + " " + second + "\n.names " + second + "\n1\n");
  EXPECT_EQ(result.tokens, (std::vector<std::string>{"inputs", "ident:" + first, "ident:" + second, "names",
                                                      "ident:" + second, "NL", "1", "NL"}));
}

struct refused_text {
  const char* what;
  std::string input;
  int line;
  std::string refusal;  ///< what the message says after the line
};

void PrintTo(const refused_text& c, std::ostream* os) { *os << c.what; }

class ScannerRefusals : public ::testing::TestWithParam<refused_text> {};

TEST_P(ScannerRefusals, EndTheProcessWithTheLineInBothForms) {
  const refused_text& c = GetParam();
  // A refusal does not return to the caller, so scan runs in the child and its result is not used.
  netfold_test::ProcessResult result = netfold_test::run_in_child([&] { scan(c.input); });
  const std::string line = std::to_string(c.line);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "error in blif definition: line " + line + ": " + c.refusal + "\nscanned.blif:" + line +
                            ": " + c.refusal + "\n");
}

// Begins with a blank because the refused word is put directly before it, as in ".foo" +
// not_supported.
const std::string not_supported = " is not supported: netfold reads a single flat model of .names tables and latches";

const refused_text refused_texts[] = {
    {"an unknown word with a dot that begins a line", ".model m\n.foo a\n", 2, ".foo" + not_supported},
    {"a known directive netfold does not read, wherever it stands", ".model m\n.inputs a .subckt\n", 2,
     ".subckt" + not_supported},
    {"a Yosys flip-flop cell", ".model m\n\n.subckt $_DFF_P_ C=c D=d Q=q\n", 3,
     ".subckt $_DFF_P_ is a Yosys flip-flop cell: run dffunmap before write_blif (after async2sync for an "
     "asynchronous set or reset) so that Yosys writes it as a .latch"},
    {"a second model", ".model m\n.end\n.model n\n", 3, "a second .model" + not_supported},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ScannerRefusals, ::testing::ValuesIn(refused_texts));

// Exposes the scanner's error exit.
class failing_lexer : public blifFlexLexer {
 public:
  using blifFlexLexer::blifFlexLexer;
  // LexerError is a protected member of the flex scanner class, so a derived class is needed to
  // call it from a test.
  void fail(const char* message) { LexerError(message); }
};

// A failure of the scanner itself ends with code 2, which sets it apart from a refused netlist,
// which ends with 1. The message stands alone, without a line or file name.
TEST(Scanner, ScannerFailureEndsTheProcessWithCodeTwo) {
  netfold_test::ProcessResult result = netfold_test::run_in_child([] {
    // No stream is needed, since the error exit is called directly and nothing is scanned.
    failing_lexer lexer(nullptr, nullptr);
    lexer.fail("input in flex scanner failed");
  });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "input in flex scanner failed\n");
}

}  // namespace
