#include "driver/run_sequence.h"

#include "automaton/b_automaton.h"
#include "blif/lex_blif.h"
#include "blif/parse_blif.h"
#include "driver/combinational_loop.h"
#include "driver/exploration.h"
#include "driver/output_file.h"
#include "fsm/FSM.h"
#include "util/formspp.h"

#include <fstream>
#include <iostream>
#include <memory>

namespace {

// The writers run in this fixed order whatever the order of the options.
// Every requested file is attempted even after one has failed.
bool write_requested_outputs(const run_request& request, const FSM& automaton) {
  bool all_written = true;
  if (request.doc)
    all_written &= write_output_file(request.doc_file, [&](std::ostream& os) { os << automaton << std::endl; });
  if (request.oc)
    all_written &= write_output_file(request.oc_file, [&](std::ostream& os) { automaton.OC5_put(os); });
  if (request.morvik)
    all_written &= write_output_file(request.morvik_file, [&](std::ostream& os) { automaton.ZRT_put(os); });
  if (request.kiss)
    all_written &= write_output_file(request.kiss_file, [&](std::ostream& os) { automaton.KISS2_put(os); });
  if (request.dot)
    all_written &= write_output_file(request.dot_file, [&](std::ostream& os) { automaton.DOT_put(os); });
  return all_written;
}

}  // namespace

int run_netlist(const run_request& request) {
  std::fstream netlist(request.blif_file, std::ios::in);
  std::fstream log(request.log_file, std::ios::out | std::ios::trunc);
  if (!netlist.good()) {
    fl_show_Smessages("file " + request.blif_file + " not found");
    return 1;
  }

  // The reader keeps the scanner, the declaration and the automaton, which
  // live until the process ends; a static reader keeps them within reach.
  static class_blif_parser reader;
  reader.lexer = new blifFlexLexer(&netlist, &log);
  reader.preparse(request.blif_file.c_str());
  reader.lexer->yyrestart(&netlist);
  if (reader.parse(log, 0) != 0) {
    // A netlist that cannot be read is a failure, and no output is written.
    fl_show_Smessages("parsing error in file " + request.blif_file);
    return 1;
  }

  b_automaton& automaton = *reader.automaton;
  automaton.sort();
  std::unique_ptr<FSM> explicit_automaton(explore_reachable_states(automaton, request.base_name));
  // A loop the exploration went through still makes an automaton that is
  // not the circuit's: nothing is written.
  if (report_combinational_loop(automaton)) return 1;
  bool all_written = write_requested_outputs(request, *explicit_automaton);
  std::cout << "GENERATION TERMINATED ..." << std::endl;
  return all_written ? 0 : 1;
}
