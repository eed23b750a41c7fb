/*
 * Finds the single clock of a netlist's latches and refuses latches that cannot be stepped
 * together from one known state. blif_latch_clock takes the clock from the first controlled latch,
 * holds the later ones to it, then checks that it is an input and that neither it nor its buffers
 * feed logic. blif_check_initial_values works on its own and gathers the latches without a
 * starting 0 or 1 into one message. A refusal ends in blif_abort and does not return.
 */
#include "blif/latch_clocking.h"

#include "blif/reader_errors.h"

namespace {

const std::string reader_error = "error in blif definition: ";

// The message names the latch's line in the form editors jump to.
[[noreturn]] void refuse_latch(const blif_latch_fields& latch, const std::string& what) {
  blif_abort(reader_error + what, latch.line, what);
}

bool is_controlled(const blif_latch_fields& latch) { return !latch.control.empty() && latch.control != "NIL"; }

void check_type(const blif_latch_fields& latch) {
  // "as" is listed although it is refused below, so that an asynchronous latch gets its own
  // message and not the one for an unknown type.
  static const std::set<std::string> types = {"fe", "re", "ah", "al", "as"};
  if (types.count(latch.type) == 0)
    refuse_latch(latch, "latch " + latch.output + " has the type " + latch.type + ", which is none of fe re ah al as");
  if (latch.type == "as")
    refuse_latch(latch, "latch " + latch.output + " is asynchronous (type as): netfold reads synchronous circuits only");
}

// The initial values that leave the state open; any other word in that place
// is the grammar's to read or refuse.
bool lacks_initial_state(const std::string& value) { return value.empty() || value == "2" || value == "3"; }

// Expects a value that lacks_initial_state accepted: whatever is neither empty nor "2" is
// described as 3.
std::string describe_initial_value(const std::string& value) {
  if (value.empty()) return "none";
  return value == "2" ? "2, don't care" : "3, unknown";
}

}  // namespace

namespace {

// A table that copies its one input: the row "1 1" alone.
const blif_table_words* buffer_table(const std::map<std::string, blif_table_words>& tables,
                                     const std::string& signal) {
  auto table = tables.find(signal);
  if (table == tables.end()) return nullptr;
  const blif_table_words& words = table->second;
  // The row words are one flat list, so the name count matters: a constant with two rows "1" and
  // "1" has the same words but only one name. An inverter, row "0 1", fails on the words.
  const bool copies = words.names.size() == 2 && words.row_words == std::vector<std::string>{"1", "1"};
  return copies ? &words : nullptr;
}

// The signal a control copies through buffers, and the buffers on the way.
std::string source_of(const std::map<std::string, blif_table_words>& tables, std::string signal,
                      std::set<std::string>& buffers) {
  while (const blif_table_words* buffer = buffer_table(tables, signal)) {
    if (!buffers.insert(signal).second) break;  // buffers in a loop
    signal = buffer->names.front();
  }
  return signal;
}

// The first place where a signal of the clock's net feeds logic: a table
// other than the clock's buffers, a latch input or an output. "" when none.
std::string logic_use_of(const blif_clock& clock, const std::map<std::string, blif_table_words>& tables,
                         const std::set<std::string>& outputs, const std::set<std::string>& latch_inputs,
                         int& line) {
  std::set<std::string> net = clock.buffers;
  net.insert(clock.input);
  for (const auto& table : tables) {
    // A buffer reads the clock only to pass it on, so its own table is no logic use.
    if (clock.buffers.count(table.first)) continue;
    // The names include the table's output, so a table that defines a signal of the net is caught
    // too.
    for (const std::string& name : table.second.names) {
      if (!net.count(name)) continue;
      line = table.second.line;
      return name;
    }
  }
  // No line is known for these uses, so `line` keeps the value the caller gave it.
  for (const std::string& signal : net)
    if (outputs.count(signal) || latch_inputs.count(signal)) return signal;
  return "";
}

}  // namespace

blif_clock blif_latch_clock(const std::list<blif_latch_fields>& latches, const std::set<std::string>& inputs,
                            const std::map<std::string, blif_table_words>& tables,
                            const std::set<std::string>& outputs, const std::set<std::string>& latch_inputs) {
  const blif_latch_fields* first = nullptr;
  blif_clock clock;
  for (const blif_latch_fields& latch : latches) {
    // Without a type there is no control either, so such a latch neither sets nor restricts the
    // clock.
    if (latch.type.empty() || !latch.well_formed) continue;
    // Comes before the control test, so a latch with the control NIL still needs a known,
    // synchronous type.
    check_type(latch);
    if (!is_controlled(latch)) continue;
    const std::string source = source_of(tables, latch.control, clock.buffers);
    if (!first) {
      first = &latch;
      clock.input = source;
      continue;
    }
    if (source != clock.input)
      refuse_latch(latch, "latch " + first->output + " is clocked by " + first->control + " and latch " +
                              latch.output + " by " + latch.control + ": netfold reads circuits with a single clock");
    // Comparing with the first latch is enough to make the types of all controlled latches equal:
    // "re" followed by "fe" is refused even on the same clock.
    if (latch.type != first->type)
      refuse_latch(latch, "latch " + first->output + " has the type " + first->type + " and latch " + latch.output +
                              " the type " + latch.type + " on the same clock " + latch.control +
                              ": netfold reads circuits whose latches all take the same clock edge or level");
  }
  // With no controlled latch the input stays "", which tells the pre-parse to leave no signal out.
  if (!first) return clock;
  // A gated clock stops here: the output of a two-input table is no copy, so it counts as the
  // source itself and is not among the inputs.
  if (inputs.count(clock.input) == 0)
    refuse_latch(*first, "the clock " + clock.input + " of latch " + first->output +
                             " is not an input of the model: netfold reads circuits whose single clock is an input");
  // Starts at the first controlled latch, the place reported unless a table turns out to use the
  // clock.
  int line = first->line;
  const std::string feeding = logic_use_of(clock, tables, outputs, latch_inputs, line);
  if (feeding.empty()) return clock;
  const std::string through = feeding == clock.input ? "" : " (through " + feeding + ")";
  const std::string what = "the clock " + clock.input + through +
                           " also feeds logic (a table, a latch input or an output): netfold needs a clock that "
                           "drives latch controls only";
  blif_abort(reader_error + what, line, what);
}

void blif_check_initial_values(const std::list<blif_latch_fields>& latches) {
  std::string unset;
  std::string places;
  for (const blif_latch_fields& latch : latches) {
    // The grammar pass reports a latch line that is not well formed, so it is left out here.
    if (!latch.well_formed || !lacks_initial_state(latch.initial)) continue;
    const std::string described = latch.output + " (" + describe_initial_value(latch.initial) + ")";
    // Latch q without a value and latch r with 2 give "q (none), r (2, don't care)".
    unset += (unset.empty() ? "" : ", ") + described;
    const std::string place = blif_located(latch.line, "latch " + described + " has no initial value 0 or 1");
    if (!place.empty()) places += "\n" + place;
  }
  if (unset.empty()) return;
  blif_abort(reader_error + "netfold needs a single initial state, but these latches have no initial value 0 or 1: " +
             unset + "; give each register an initial value (in Verilog, e.g. initial q = 0; a reset does not set it)" +
             places);
}
