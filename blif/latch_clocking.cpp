#include "blif/latch_clocking.h"

#include "blif/reader_errors.h"

namespace {

const std::string reader_error = "error in blif definition: ";

bool is_controlled(const blif_latch_fields& latch) { return !latch.control.empty() && latch.control != "NIL"; }

void check_type(const blif_latch_fields& latch) {
  static const std::set<std::string> types = {"fe", "re", "ah", "al", "as"};
  if (types.count(latch.type) == 0)
    blif_abort(reader_error + "latch " + latch.output + " has the type " + latch.type +
               ", which is none of fe re ah al as");
  if (latch.type == "as")
    blif_abort(reader_error + "latch " + latch.output +
               " is asynchronous (type as): netfold reads synchronous circuits only");
}

// The initial values that leave the state open; any other word in that place
// is the grammar's to read or refuse.
bool lacks_initial_state(const std::string& value) { return value.empty() || value == "2" || value == "3"; }

std::string describe_initial_value(const std::string& value) {
  if (value.empty()) return "none";
  return value == "2" ? "2, don't care" : "3, unknown";
}

}  // namespace

std::string blif_latch_clock(const std::list<blif_latch_fields>& latches, const std::set<std::string>& inputs,
                             const std::set<std::string>& logic_names) {
  const blif_latch_fields* first = nullptr;
  for (const blif_latch_fields& latch : latches) {
    if (latch.type.empty() || !latch.well_formed) continue;
    check_type(latch);
    if (!is_controlled(latch)) continue;
    if (!first) {
      first = &latch;
      continue;
    }
    if (latch.control != first->control)
      blif_abort(reader_error + "latch " + first->output + " is clocked by " + first->control + " and latch " +
                 latch.output + " by " + latch.control + ": netfold reads circuits with a single clock");
    if (latch.type != first->type)
      blif_abort(reader_error + "latch " + first->output + " has the type " + first->type + " and latch " +
                 latch.output + " the type " + latch.type + " on the same clock " + latch.control +
                 ": netfold reads circuits whose latches all take the same clock edge or level");
  }
  if (!first) return "";
  const std::string& clock = first->control;
  if (inputs.count(clock) == 0)
    blif_abort(reader_error + "the clock " + clock + " of latch " + first->output +
               " is not an input of the model: netfold reads circuits whose single clock is an input");
  if (logic_names.count(clock) != 0)
    blif_abort(reader_error + "the clock " + clock +
               " also feeds logic (a table, a latch input or an output): netfold needs a clock that drives "
               "latch controls only");
  return clock;
}

void blif_check_initial_values(const std::list<blif_latch_fields>& latches) {
  std::string unset;
  for (const blif_latch_fields& latch : latches)
    if (latch.well_formed && lacks_initial_state(latch.initial))
      unset += (unset.empty() ? "" : ", ") + latch.output + " (" + describe_initial_value(latch.initial) + ")";
  if (unset.empty()) return;
  blif_abort(reader_error + "netfold needs a single initial state, but these latches have no initial value 0 or 1: " +
             unset + "; give each register an initial value (in Verilog, e.g. initial q = 0; a reset does not set it)");
}
