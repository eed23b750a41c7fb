/*
 * Each expanded state is handed to the writer of every open file, with at most one decision tree
 * built per state and shared by the writers that need trees. The order of calls is open, then
 * add_state once per state, then finish; open itself feeds state 0. What is printed on standard
 * error meanwhile is captured and held in a spool per file until finish copies it out.
 */
#include "driver/streaming_outputs.h"

#include "driver/batch_transport.h"

#include <iostream>
#include <sstream>
#include <streambuf>

struct streaming_outputs::output {
  std::string path;
  const char* ending = "";
  std::ostream* stream = nullptr;
  std::unique_ptr<automaton_writer> writer;
  std::unique_ptr<spool> diagnostics;
};

// Defined here because destroying the vector of unique_ptr<output> needs the complete type, which
// the header only declares.
streaming_outputs::streaming_outputs() = default;
streaming_outputs::~streaming_outputs() = default;

namespace {

// Sends standard error to `text` while it lives.
class captured_error_stream {
 public:
  explicit captured_error_stream(std::streambuf& text) : kept(std::cerr.rdbuf(&text)) {}
  ~captured_error_stream() { std::cerr.rdbuf(kept); }
  captured_error_stream(const captured_error_stream&) = delete;
  captured_error_stream& operator=(const captured_error_stream&) = delete;

 private:
  std::streambuf* kept;
};

}  // namespace

bool streaming_outputs::open(const std::vector<requested_output>& requests,
                             const automaton_description& description) {
  bool all_opened = true;
  for (const requested_output& request : requests) {
    auto file = std::make_unique<output>();
    file->path = request.path;
    file->ending = request.ending;
    file->stream = outputs.open(request.path);
    if (file->stream == nullptr) return false;
    // A spool that cannot be created is reported; the run then stops before
    // the exploration, and the memory spool only keeps the writer whole.
    spool_maker make_spool = [&, path = request.path]() -> std::unique_ptr<spool> {
      std::unique_ptr<spool> made = outputs.open_spool(path);
      if (made != nullptr) return made;
      all_opened = false;
      return make_memory_spool();
    };
    file->diagnostics = make_spool();
    file->writer = request.make_writer(description, make_spool);
    files.push_back(std::move(file));
  }
  // Tested after the loop, so a failed spool still lets the remaining requests be tried, whereas a
  // file that cannot be opened returns at once.
  if (!all_opened) return false;
  bool trees_needed = false;
  for (const auto& file : files) trees_needed |= file->writer->needs_decision_trees();
  if (trees_needed) trees = std::make_unique<decision_tree_builder>(description.manager);
  // The tree builder must exist by now, so that state 0 gets a tree as well.
  add_state(0, {});
  return true;
}

void streaming_outputs::add_state(int state, const std::vector<FSM_transition>& transitions,
                                  const rendered_rows* rendered) {
  BTree<FSM_dec_node>* tree = nullptr;
  std::stringbuf tree_messages;
  if (trees != nullptr) {
    std::vector<const FSM_transition*> state_transitions;
    for (const FSM_transition& transition : transitions) state_transitions.push_back(&transition);
    // Ends with this block, so standard error is restored before the writers run; the text stays
    // in tree_messages, declared outside.
    captured_error_stream captured(tree_messages);
    if (rendered != nullptr && !rendered->tree_shape.empty()) {
      tree = trees->tree_of_shape_bytes(state, state_transitions.data(), state_transitions.size(),
                                        rendered->tree_shape);
      if (tree == nullptr) throw worker_failure("a worker's result could not be read");
    } else {
      tree = trees->tree_of(state, state_transitions.data(), state_transitions.size());
    }
  }
  for (const auto& file : files) {
    // The tree's messages belong to the first format that prints trees.
    if (tree != nullptr && file->writer->needs_decision_trees() && tree_messages.in_avail() > 0) {
      file->diagnostics->stream() << tree_messages.str();
      // Emptied so that a second format with trees does not repeat the messages.
      tree_messages.str("");
    }
    render(*file, transitions, state, tree, rendered);
  }
  delete_decision_tree(tree);
  // Asked once per state, after all writers have had it and the tree is freed.
  const std::string failure = outputs.first_failure();
  if (!failure.empty()) throw output_failure(failure);
}

void streaming_outputs::render(output& file, const std::vector<FSM_transition>& transitions, int state,
                               BTree<FSM_dec_node>* tree, const rendered_rows* rendered) {
  std::stringbuf messages;
  {
    captured_error_stream captured(messages);
    // The transitions are the fallback, used when no rows came or the writer returns false for
    // them.
    if (rendered == nullptr || !file.writer->add_rendered_rows(*rendered))
      file.writer->add_transitions(transitions.data(), transitions.size());
    if (tree != nullptr && file.writer->needs_decision_trees()) file.writer->add_state_tree(state, *tree);
  }
  // The inner block has already put standard error back.
  if (messages.in_avail() > 0) file.diagnostics->stream() << messages.str();
}

void streaming_outputs::keep(bdd_collector& kept) {
  if (trees != nullptr) trees->keep(kept);
  for (const auto& file : files) file->writer->keep(kept);
}

bool streaming_outputs::finish(const automaton_totals& totals) {
  for (const auto& file : files) {
    file->writer->finish(totals, *file->stream);
    *file->stream << file->ending;
    // A separate stream over the same buffer, so a failed copy marks this one bad and leaves the
    // state of std::cerr alone.
    std::ostream error_stream(std::cerr.rdbuf());
    file->diagnostics->copy_to(error_stream);
    if (!file->stream->flush()) break;
  }
  // Writers and spools are destroyed before the commit, including those left unfinished by the
  // break.
  files.clear();
  return outputs.commit();
}
