#include "driver/run_sequence.h"

#include "automaton/b_automaton.h"
#include "blif/parse_blif.h"
#include "driver/automaton_copies.h"
#include "driver/combinational_loop.h"
#include "driver/exploration.h"
#include "driver/kiss_transition_renderer.h"
#include "driver/tree_shape_renderer.h"
#include "driver/minimized_outputs.h"
#include "driver/netlist_file.h"
#include "driver/output_file.h"
#include "driver/reset_start.h"
#include "driver/streaming_outputs.h"
#include "driver/thread_workers.h"
#include "fsm/automaton_writer.h"
#include "util/formspp.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <sstream>

namespace {

struct output_format {
  bool run_request::*requested;
  std::string run_request::*file;
  std::unique_ptr<automaton_writer> (*make_writer)(const automaton_description&, const spool_maker&);
  const char* ending;
};

// The writers finish in this order whatever the order of the options. The
// listing's file has always ended with a blank line after the listing.
const output_format output_formats[] = {
    {&run_request::doc, &run_request::doc_file, make_readable_writer, "\n"},
    {&run_request::oc, &run_request::oc_file, make_oc_writer, ""},
    {&run_request::morvik, &run_request::morvik_file, make_morvik_writer, ""},
    {&run_request::kiss, &run_request::kiss_file, make_kiss_writer, ""},
    {&run_request::dot, &run_request::dot_file, make_dot_writer, ""},
};

// Checked before the exploration, which may take hours, rather than after.
// Every requested file is checked, so that all the problems show at once.
bool requested_outputs_can_be_written(const run_request& request) {
  bool all_writable = true;
  for (const output_format& format : output_formats)
    if (request.*format.requested) all_writable &= can_write_output_file(request.*format.file);
  return all_writable;
}

std::vector<requested_output> requested_outputs(const run_request& request) {
  std::vector<requested_output> requested;
  for (const output_format& format : output_formats)
    if (request.*format.requested) requested.push_back({request.*format.file, format.make_writer, format.ending});
  return requested;
}

// The writers get each state's transitions as soon as it is expanded, so
// that the transitions are never all held at once; the files replace the
// previous ones together, once all are complete, and only when the whole
// exploration went through.
int explore_and_write(b_automaton& automaton, const run_request& request, const worker_plan& workers) {
  const exploration_mode mode = request.compact ? exploration_mode::compact : exploration_mode::input_split;
  streaming_outputs outputs;
  // With -minimize the explored transitions are kept, and the minimal
  // automaton goes to the writers once the exploration is over.
  std::unique_ptr<minimized_outputs> minimized;
  int states_number = 0;
  std::optional<state_registers> registers = explore_reachable_states(
      automaton, request.base_name, mode,
      [&](automaton_description description) {
        description.irredundant_conditions = request.compact || request.minimize;
        description.warn_empty_actions = !request.compact;
        if (request.minimize) minimized = std::make_unique<minimized_outputs>(description.manager);
        description.reset_input = request.reset_input;
        description.reset_active_low = request.reset_active_low;
        return outputs.open(requested_outputs(request), description);
      },
      [&](int state, std::vector<FSM_transition>& transitions, const rendered_rows* rendered) {
        if (minimized != nullptr) return minimized->add_state(transitions);
        for (const FSM_transition& transition : transitions)
          states_number = std::max({states_number, transition.pre_state + 1, transition.post_state + 1});
        if (rendered != nullptr)
          for (int next : rendered->next_states) states_number = std::max({states_number, state + 1, next + 1});
        outputs.add_state(state, transitions, rendered);
      },
      workers, [&](bdd_collector& kept) { outputs.keep(kept); });
  if (!registers) return 1;
  // A loop the exploration went through still makes an automaton that is
  // not the circuit's: nothing is written.
  if (report_combinational_loop(automaton)) return 1;
  automaton_totals totals;
  if (minimized != nullptr) {
    states_number = minimized->write_to(outputs);
    totals.merged = [&](int state) { return minimized->members_of(state); };
  }
  totals.states_number = states_number;
  totals.variables_number = static_cast<int>(automaton.manager_associe()->nb_vars);
  totals.registers = &*registers;
  bool all_written = outputs.finish(totals);
  std::cout << "GENERATION TERMINATED ..." << std::endl;
  return all_written ? 0 : 1;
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

std::size_t threads_of(const run_request& request) {
  return request.workers > 0 ? request.workers : available_processors();
}

namespace {

// The workers render the KISS2 rows where they expand the states, the
// run's thread then only numbering the states and copying the rows; the
// conditions still come back for the other formats and the minimal
// automaton, which the run's thread makes from the transitions. For the
// formats of decision trees the workers make the trees' shapes, which the
// run's thread fills in with the states and outputs.
result_texts texts_rendered_on_workers(const run_request& request) {
  result_texts texts;
  if (request.minimize) return texts;
  if (request.doc || request.oc) texts.make_state_renderer = make_tree_shape_renderer;
  if (!request.kiss) return texts;
  const bool irredundant = request.compact;
  texts.make_renderer = [irredundant](b_automaton& automaton) {
    return make_kiss_transition_renderer(automaton, irredundant);
  };
  texts.with_conditions = request.doc || request.oc || request.morvik || request.dot;
  return texts;
}

}  // namespace

std::unique_ptr<thread_workers> start_thread_workers(const std::string& text, const run_request& request,
                                                     std::size_t threads, std::size_t most_threads) {
  const exploration_mode mode = request.compact ? exploration_mode::compact : exploration_mode::input_split;
  const auto read_automaton = [&text, &request]() {
    return read_automaton_again(text, request.blif_file, !request.reset_input.empty());
  };
  std::vector<b_automaton*> automata;
  while (automata.size() < threads) {
    b_automaton* automaton = read_automaton();
    if (automaton == nullptr) break;
    automata.push_back(automaton);
  }
  auto workers = std::make_unique<thread_workers>(automata, mode, texts_rendered_on_workers(request), most_threads,
                                                  read_automaton, release_automaton_read_again);
  if (workers->count() == 0) return nullptr;
  return workers;
}

// Threads asked for by number all start at once. The default's start
// alone once the run lasts, and more follow while they pay (see
// expand_on_workers), up to one per processor.
worker_plan thread_plan(const std::string& text, const run_request& request) {
  const std::size_t threads = threads_of(request);
  if (threads < 2) return {};
  worker_plan plan;
  plan.at_once = request.workers > 0;
  const std::size_t first_threads = plan.at_once ? threads : 1;
  plan.start = [&text, &request, threads, first_threads]() -> std::unique_ptr<batch_transport> {
    return start_thread_workers(text, request, first_threads, threads);
  };
  return plan;
}

int run_netlist(const run_request& request, const worker_plan_maker& plan_workers) {
  std::string text;
  int read_error = read_netlist_file(request.blif_file, text);
  // The log exists afterwards even when the netlist cannot be read.
  std::fstream log;
  open_log(log, request.log_file);
  if (read_error != 0) return report_unreadable_netlist(request.blif_file, read_error);
  // Both passes read this copy of the text; the workers' automata are
  // read from the text itself.
  std::istringstream netlist(text);

  // The reader keeps the scanner, the declaration and the automaton, which
  // live until the process ends; a static reader keeps them within reach.
  static class_blif_parser reader;
  reader.accept_unset_initial_values = !request.reset_input.empty();
  int parse_result = reader.read(netlist, request.blif_file.c_str(), log);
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
      !start_from_reset(automaton, request.reset_input, request.reset_active_low, reader.clock))
    return 1;
  return explore_and_write(automaton, request, plan_workers(text, request));
}
