/*
 * Keeps one table as names and rows and turns it into the equation of its output. Each row becomes
 * a cube, the cubes are gathered by output value into an ON set or an OFF set, and one of these
 * gives the definition. Both lists must be filled before the conversion.
 */
#include "blif/equation_blif.h"

#include "bdd/bddpp.h"
#include "blif/reader_errors.h"
#include "expr/Bddexpression.h"

#include <vector>

class_equation_blif::class_equation_blif() = default;

class_equation_blif::class_equation_blif(const class_equation_blif& other) = default;

class_equation_blif::~class_equation_blif() {
  vars.clear();
  pla.clear();
}

void class_equation_blif::add_vars(std::list<std::string>& names) {
  // my_vars hands out the member itself, so the argument can be the very list to be replaced.
  if (&names != &vars) vars = names;
}

void class_equation_blif::add_pla(std::list<std::list<int>>& rows) {
  if (&rows != &pla) pla = rows;
}

std::list<std::string>& class_equation_blif::my_vars() { return vars; }

namespace {

// The message names the table's line where it is known.
[[noreturn]] void refuse_table(int line, const std::string& what) {
  if (line > 0) blif_abort("error in blif definition: " + what, line, what);
  blif_abort("error in blif definition: " + what);
}

}  // namespace

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood) {
  if (vars.empty()) return nullptr;
  bddpp_manager* manager = wood->manager;
  const std::string& output = vars.back();

  // An unknown name would silently read as the constant false.
  std::vector<bdd> inputs;
  for (const std::string& name : vars) {
    if (manager->Index_var_by_name(name) < 0)
      refuse_table(line, "unknown signal " + name + " in the table of " + output);
    inputs.push_back(manager->Bdd_var_by_name(name));
  }
  // The output went through the loop only to have its name checked. Without it, inputs[i] is the
  // variable of column i of the rows.
  inputs.pop_back();

  bdd on_set = manager->Bdd_zero();
  bdd off_set = manager->Bdd_zero();
  bool has_on_rows = false;
  bool has_off_rows = false;
  for (const std::list<int>& row : pla) {
    // With this bound, position reaches inputs.size() at the last value at most, so
    // inputs[position] below stays in range.
    if (row.size() > vars.size()) blif_abort("error in blif definition about " + output + " variable", line, "a row of the table of " + output + " is longer than its names");
    bdd cube = manager->Bdd_one();
    int output_value = 1;  // a row without output value counts as an ON row
    std::size_t position = 0;
    for (int value : row) {
      // For the names a b f, the row 1 2 0 gives the cube a: the 2 leaves b free, and the 0 at
      // position 2 is the output, which sends the cube to the OFF set.
      if (position == inputs.size()) {
        output_value = value;
      } else if (value == 1) {
        cube = manager->Bdd_and(cube, inputs[position]);
      } else if (value == 0) {
        cube = manager->Bdd_and(cube, manager->Bdd_not(inputs[position]));
      }
      ++position;
    }
    if (output_value == 0) {
      off_set = manager->Bdd_or(off_set, cube);
      has_off_rows = true;
    } else {
      on_set = manager->Bdd_or(on_set, cube);
      has_on_rows = true;
    }
  }
  if (has_on_rows && has_off_rows)
    refuse_table(line, "the table of " + output + " mixes rows with output 0 and rows with output 1");

  // With OFF rows, each input combination not listed is true. Without any row, on_set is still the
  // constant false.
  bdd definition = has_off_rows ? manager->Bdd_not(off_set) : on_set;
  return new Bddexpression(output, wood, manager->Bdd_var_by_name(output), definition, 0, 0);
}
