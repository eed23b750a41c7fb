#include "fsm/FSM.h"

#include "automata.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

using fsm_test::Automaton;

std::string golden(const std::string& file) {
  return netfold_test::read_file(std::string(FSM_GOLDEN_DIR) + "/" + file);
}

struct Format {
  const char* extension;
  std::function<void(std::ostream&, const FSM&)> write;
};

const Format formats[] = {
    {"doc", [](std::ostream& os, const FSM& fsm) { os << fsm; }},
    {"oc", [](std::ostream& os, const FSM& fsm) { fsm.OC5_put(os); }},
    {"mvk", [](std::ostream& os, const FSM& fsm) { fsm.ZRT_put(os); }},
};

std::string written(const Format& format, const FSM& fsm) {
  std::ostringstream out;
  format.write(out, fsm);
  return out.str();
}

// ex is the worked example; mix has one input of every type, two outputs
// emitted at once, a condition that is no cube, a tie in the variable order
// and a state that is only reached; empty has no input, output or transition.
TEST(Writers, EveryFormatMatchesItsGoldenFile) {
  struct Case {
    const char* name;
    std::unique_ptr<Automaton> (*make)();
  };
  const Case cases[] = {
      {"ex", fsm_test::make_ex}, {"mix", fsm_test::make_mix}, {"empty", fsm_test::make_empty}};
  for (const Case& c : cases) {
    std::unique_ptr<Automaton> automaton = c.make();
    for (const Format& format : formats) {
      const std::string file = std::string(c.name) + "." + format.extension;
      SCOPED_TRACE(file);
      testing::internal::CaptureStderr();
      const std::string first = written(format, *automaton->fsm);
      const std::string again = written(format, *automaton->fsm);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(first, golden(file));
      EXPECT_EQ(again, first) << "the trees' cursors are back at their roots";
    }
  }
}

TEST(Writers, WriteWholeFilesThroughAFileStream) {
  auto ex = fsm_test::make_ex();
  const std::string directory = netfold_test::make_temporary_directory();
  for (const Format& format : formats) {
    SCOPED_TRACE(format.extension);
    const std::string path = directory + "/ex." + format.extension;
    std::ofstream file(path);
    testing::internal::CaptureStderr();
    format.write(file, *ex->fsm);
    testing::internal::GetCapturedStderr();
    // Still open: everything must already have reached the file.
    EXPECT_EQ(netfold_test::read_file(path), golden(std::string("ex.") + format.extension));
  }
}

TEST(Writers, OnlyTheOcWriterReportsNodesWithoutActions) {
  auto mix = fsm_test::make_mix();
  const std::string warning =
      "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n";
  std::string expected;
  // The leaves of states 0 and 3 and the two tests of states 1 and 2.
  for (int i = 0; i < 6; ++i) expected += warning;
  const std::string reports[] = {"", expected, ""};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(formats[f].extension);
    testing::internal::CaptureStderr();
    written(formats[f], *mix->fsm);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), reports[f]);
  }
}

// Signal names that are no variable of the manager get no action code
// instead of writing before the start of the code table.
TEST(OcWriter, SignalsThatAreNoVariableAreDeclaredWithoutCode) {
  Automaton automaton({"a", "o"});
  bddpp_manager* m = &automaton.manager;
  automaton.build("ghost", {FSM_input(FSM_pure, "a"), FSM_input(FSM_pure, "ghost")},
                  {"o", "phantom"},
                  {FSM_transition(m, 1, 1, automaton.var("a"), automaton.var("o")),
                   FSM_transition(m, 1, 1, automaton.no("a"), automaton.zero())});
  std::ostringstream out;
  testing::internal::CaptureStderr();
  automaton.fsm->OC5_put(out);
  testing::internal::GetCapturedStderr();
  const std::string text = out.str();
  EXPECT_NE(text.find("signals: 4\n0: input: a 0 pure: bool: 0\n"
                      "1: input: ghost 1 pure: bool: 1\n2: output: o 2 pure:\n"
                      "3: output: phantom 3 pure:\nend:\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n1: 0 (2 <1>) (<1>)\n"), std::string::npos) << text;
}

TEST(ReadableWriter, AutomatonWithoutManagerListsNoVariablesAndNoFunctions) {
  FSM fsm(nullptr, "bare", 1, 0, {FSM_input(FSM_pure, "a")}, {"o"},
          {FSM_transition(nullptr, 1, 2, bdd(), bdd())});
  std::ostringstream out;
  out << fsm;
  EXPECT_EQ(out.str(),
            "NOM: bare\n\nnombre d'entrees: 1\n\ntable des entrees\n0 a: pure\n\n"
            "nombre de sorties: 1\n0 o\n\ntable des BDDs de base\n"
            "nombre de transitions: 1\ntable des transitions\n0 (1,2,,)\n\n"
            "nombre d'etats: 3 initial: 1 final: 0\n"
            "etat: 0\ngoto 0\n\netat: 1\ngoto 0\n\netat: 2\ngoto 0\n\n\n");
}

}  // namespace
