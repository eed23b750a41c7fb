#ifndef NETFOLD_DRIVER_STREAMING_OUTPUTS_H
#define NETFOLD_DRIVER_STREAMING_OUTPUTS_H

#include "driver/output_file.h"
#include "fsm/automaton_writer.h"

#include <memory>
#include <string>
#include <vector>

/// One requested output file and the writer of its format.
struct requested_output {
  std::string path;
  std::unique_ptr<automaton_writer> (*make_writer)(const automaton_description&, const spool_maker&);
  /// What the file holds after the writer's text.
  const char* ending = "";
};

/// The requested output files, written while the exploration runs: each
/// state's transitions (and its decision tree, for the formats that print
/// trees) go to every writer as soon as the state is expanded, and are
/// dropped afterwards. What a writer prints on standard error while it
/// renders a state waits in a spool of its own, and comes out when its file
/// is finished, where writing the whole automaton at the end printed it.
class streaming_outputs {
 public:
  streaming_outputs();
  ~streaming_outputs();
  streaming_outputs(const streaming_outputs&) = delete;
  streaming_outputs& operator=(const streaming_outputs&) = delete;

  /// Opens a temporary file and its spools for each request, in order, and
  /// gives every writer state 0, which no transition leaves. False, once
  /// reported, when one cannot be opened.
  bool open(const std::vector<requested_output>& requests, const automaton_description& description);

  /// The transitions of the state after the last one given (1 first), and
  /// their KISS2 rows when they were rendered already: a writer that takes
  /// the rows does not need the transitions. Throws output_failure once a file or one of its spools has failed to
  /// be written (a full disk, a file-size limit), so that the run stops
  /// then rather than at its end.
  void add_state(int state, const std::vector<FSM_transition>& transitions, const rendered_rows* rendered = nullptr);
  /// Keeps what the outputs hold of the manager's nodes through the
  /// collection about to come.
  void keep(bdd_collector& kept);

  /// Finishes the files in order, stopping at the first that fails, and
  /// puts them in place together; false, once reported, when one failed.
  bool finish(const automaton_totals& totals);

 private:
  struct output;
  void render(output& file, const std::vector<FSM_transition>& transitions, int state,
              BTree<FSM_dec_node>* tree, const rendered_rows* rendered);

  output_set outputs;
  std::vector<std::unique_ptr<output>> files;
  std::unique_ptr<decision_tree_builder> trees;
};

#endif
