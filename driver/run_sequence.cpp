#include "driver/run_sequence.h"

#include "automaton/b_automaton.h"
#include "blif/lex_blif.h"
#include "blif/parse_blif.h"
#include "driver/combinational_loop.h"
#include "driver/exploration.h"
#include "driver/netlist_file.h"
#include "driver/output_file.h"
#include "driver/reset_start.h"
#include "fsm/FSM.h"
#include "util/formspp.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using automaton_writer = void (*)(const FSM&, std::ostream&);

struct output_format {
  bool run_request::*requested;
  std::string run_request::*file;
  automaton_writer write;
};

// The writers run in this order whatever the order of the options.
const output_format output_formats[] = {
    {&run_request::doc, &run_request::doc_file,
     [](const FSM& automaton, std::ostream& os) { os << automaton << std::endl; }},
    {&run_request::oc, &run_request::oc_file, [](const FSM& automaton, std::ostream& os) { automaton.OC5_put(os); }},
    {&run_request::morvik, &run_request::morvik_file,
     [](const FSM& automaton, std::ostream& os) { automaton.ZRT_put(os); }},
    {&run_request::kiss, &run_request::kiss_file,
     [](const FSM& automaton, std::ostream& os) { automaton.KISS2_put(os); }},
    {&run_request::dot, &run_request::dot_file, [](const FSM& automaton, std::ostream& os) { automaton.DOT_put(os); }},
};

// Checked before the exploration, which may take hours, rather than after.
// Every requested file is checked, so that all the problems show at once.
bool requested_outputs_can_be_written(const run_request& request) {
  bool all_writable = true;
  for (const output_format& format : output_formats)
    if (request.*format.requested) all_writable &= can_write_output_file(request.*format.file);
  return all_writable;
}

// The files replace the previous ones together, once all are complete. A
// file that could not be written spoils the whole set, so the writers after
// it are not run.
bool write_requested_outputs(const run_request& request, const FSM& automaton) {
  output_set outputs;
  for (const output_format& format : output_formats) {
    if (!(request.*format.requested)) continue;
    std::ostream* out = outputs.open(request.*format.file);
    if (out == nullptr) return false;
    format.write(automaton, *out);
    if (!out->flush()) break;
  }
  return outputs.commit();
}

// The log only keeps what the reader skipped: a log that cannot be written
// is worth a warning, not the end of the run.
void warn_log_not_written(const std::string& path, int error) {
  std::cerr << "warning: cannot write file " << path << ": " << (error != 0 ? std::strerror(error) : "writing failed")
            << std::endl;
}

void open_log(std::fstream& log, const std::string& path) {
  errno = 0;
  log.open(path, std::ios::out | std::ios::trunc);
  if (!log.is_open()) warn_log_not_written(path, errno);
}

// The reader writes the log while it parses, and nothing writes it after.
void finish_log(std::fstream& log, const std::string& path) {
  if (!log.is_open()) return;
  errno = 0;
  log.close();
  if (log.fail()) warn_log_not_written(path, errno);
}

// A missing netlist keeps the message it has always had.
int report_unreadable_netlist(const std::string& path, int error) {
  if (error == ENOENT) {
    fl_show_Smessages("file " + path + " not found");
    return 1;
  }
  fl_show_Smessages("cannot read file " + path + ": " + std::strerror(error));
  return 1;
}

}  // namespace

int run_netlist(const run_request& request) {
  std::string text;
  int read_error = read_netlist_file(request.blif_file, text);
  // The log exists afterwards even when the netlist cannot be read.
  std::fstream log;
  open_log(log, request.log_file);
  if (read_error != 0) return report_unreadable_netlist(request.blif_file, read_error);
  // Both passes read this one copy of the text.
  std::istringstream netlist(text);
  std::string().swap(text);

  // The reader keeps the scanner, the declaration and the automaton, which
  // live until the process ends; a static reader keeps them within reach.
  static class_blif_parser reader;
  reader.lexer = new blifFlexLexer(&netlist, &log);
  reader.accept_unset_initial_values = !request.reset_input.empty();
  reader.preparse(request.blif_file.c_str(), netlist);
  netlist.clear();
  netlist.seekg(0);
  reader.lexer->yyrestart(&netlist);
  int parse_result = reader.parse(log, 0);
  finish_log(log, request.log_file);
  if (parse_result != 0) {
    // A netlist that cannot be read is a failure, and no output is written.
    fl_show_Smessages("parsing error in file " + request.blif_file);
    return 1;
  }
  if (!requested_outputs_can_be_written(request)) return 1;

  b_automaton& automaton = *reader.automaton;
  automaton.sort();
  if (!request.reset_input.empty() &&
      !start_from_reset(automaton, request.reset_input, request.reset_active_low))
    return 1;
  const exploration_mode mode = request.compact ? exploration_mode::compact : exploration_mode::input_split;
  std::unique_ptr<FSM> explicit_automaton(explore_reachable_states(automaton, request.base_name, mode));
  explicit_automaton->irredundant_conditions = request.compact;
  explicit_automaton->warn_empty_actions = !request.compact;
  // A loop the exploration went through still makes an automaton that is
  // not the circuit's: nothing is written.
  if (report_combinational_loop(automaton)) return 1;
  bool all_written = write_requested_outputs(request, *explicit_automaton);
  std::cout << "GENERATION TERMINATED ..." << std::endl;
  return all_written ? 0 : 1;
}
