/*
 * Parses netlist text into further automata and keeps each one's input stream, parser and log
 * together in a process-wide list. Only a successful reading enters the list; releasing looks it
 * up by automaton pointer. The list has no lock, so calls must not overlap.
 */
#include "driver/automaton_copies.h"

#include "automaton/b_automaton.h"
#include "blif/parse_blif.h"
#include "util/discarding_stream.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

// Swallows what is written to both standard streams while it lives.
class silenced_streams {
 public:
  silenced_streams() : kept_out(std::cout.rdbuf(&discard)), kept_err(std::cerr.rdbuf(&discard)) {}
  ~silenced_streams() {
    std::cout.rdbuf(kept_out);
    std::cerr.rdbuf(kept_err);
  }
  silenced_streams(const silenced_streams&) = delete;
  silenced_streams& operator=(const silenced_streams&) = delete;

 private:
  // Stays ahead of the saved pointers: their initializers install it in the streams, so it must be
  // built first.
  discarding_buffer discard;
  std::streambuf* kept_out;
  std::streambuf* kept_err;
};

// A reader and what it reads, kept for as long as its automaton lives.
struct reading {
  std::istringstream netlist;
  class_blif_parser reader;
  std::fstream log;
};

std::vector<std::unique_ptr<reading>>& readings() {
  static std::vector<std::unique_ptr<reading>> kept;
  return kept;
}

}  // namespace

b_automaton* read_automaton_again(const std::string& text, const std::string& file_name,
                                  bool accept_unset_initial_values) {
  class_blif_parser* run_reader = pblif_parser;
  // Declared before `copy` and so destroyed after it: a failed reading is torn down in silence
  // too.
  silenced_streams silenced;
  auto copy = std::make_unique<reading>();
  copy->netlist.str(text);
  class_blif_parser& reader = copy->reader;
  reader.accept_unset_initial_values = accept_unset_initial_values;
  const int parse_result = reader.read(copy->netlist, file_name.c_str(), copy->log);
  // Put back before the failure return, so both outcomes restore it.
  pblif_parser = run_reader;
  if (parse_result != 0 || reader.automaton == nullptr) return nullptr;
  reader.automaton->sort();
  b_automaton* automaton = reader.automaton;
  // Moving the unique_ptr leaves the reading where it is, so `automaton` stays valid.
  readings().push_back(std::move(copy));
  return automaton;
}

void release_automaton_read_again(b_automaton* automaton) {
  std::vector<std::unique_ptr<reading>>& kept = readings();
  for (auto place = kept.begin(); place != kept.end(); ++place) {
    if ((*place)->reader.automaton != automaton) continue;
    // Goes while its reader still exists; an unknown pointer never gets here and nothing is freed.
    delete automaton;
    (*place)->reader.automaton = nullptr;
    kept.erase(place);
    return;
  }
}
