#include "fsm/kiss_rows.h"

#include "bdd/collector.h"
#include "bdd/serial_form.h"
#include "util/shared_memo.h"
#include "util/shared_work.h"
#include "util/varint.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace {

// What the rows of a serial form depend on besides it: the kind of cover
// and the variables of the columns, in order.
std::string kind_of_rows(bool irredundant, const std::vector<long>& input_variables) {
  std::string kind = irredundant ? "KISS2 rows, irredundant" : "KISS2 rows, disjoint";
  for (long variable : input_variables) append_varint(static_cast<std::uint64_t>(variable + 1), kind);
  return kind;
}

// Rows as the shared memo keeps them: their count, then their columns.
std::string bytes_of_rows(const condition_rows& rows) {
  std::string bytes;
  append_varint(rows.count, bytes);
  bytes += rows.columns;
  return bytes;
}

condition_rows rows_of_bytes(const std::string& bytes) {
  condition_rows rows;
  std::size_t position = 0;
  std::uint64_t count = 0;
  read_varint(bytes, position, count);
  rows.count = static_cast<std::size_t>(count);
  rows.columns.assign(bytes, position, std::string::npos);
  return rows;
}

}  // namespace

condition_rows_maker::condition_rows_maker(bddpp_manager& manager, const FSM_input* inputs, int inputs_number,
                                           bool irredundant, std::size_t cover_nodes_at_most,
                                           shared_memo* rows_memo)
    : manager(manager),
      cover_nodes_at_most(cover_nodes_at_most),
      input_variables(inputs_number, -1),
      irredundant(irredundant) {
  for (int i = 0; i < inputs_number; ++i) input_variables[i] = manager.Index_var_by_name(inputs[i].my_name());
  kind = kind_of_rows(irredundant, input_variables);
  shared = rows_memo != nullptr ? rows_memo : &shared_memo::named(kind);
}

condition_rows condition_rows_maker::operator()(const bdd& condition) {
  if (condition.node() == nullptr) return rows_of_cover(manager, condition);
  condition_rows rows;
  if (find_known_rows(condition, rows)) return rows;
  rows = rows_of_condition_carried(condition);
  if (!form.empty()) keep_made_rows(form, bytes_of_rows(rows));
  return rows;
}

bool condition_rows_maker::find_known_rows(const bdd& condition, condition_rows& rows) {
  form.clear();
  if (!lookups.due()) {
    lookups.skipped();
    return false;
  }
  Bdd_append_serial_form(condition, form);
  if (!shared->find(form, kept)) return false;
  lookups.looked_up(true, true);
  rows = rows_of_bytes(kept);
  return true;
}

void condition_rows_maker::keep_made_rows(const std::string& serial_form, const std::string& rows_bytes) {
  lookups.looked_up(false, shared->add(serial_form, rows_bytes));
}

void condition_rows_maker::find_known_rows(const std::vector<bdd>& conditions, std::vector<condition_rows>& rows,
                                           std::vector<std::size_t>& unknown, std::vector<std::string>& forms) {
  rows.assign(conditions.size(), condition_rows());
  for (std::size_t k = 0; k < conditions.size(); ++k) {
    if (conditions[k].node() == nullptr) {
      rows[k] = rows_of_cover(manager, conditions[k]);
      continue;
    }
    if (find_known_rows(conditions[k], rows[k])) continue;
    unknown.push_back(k);
    forms.push_back(form);
  }
}

namespace {

// A condition a helping thread makes the rows of: the address of its
// handle, which the helper reads in place, in the poster's manager. The
// poster keeps the handles, and makes no node, until every item is done;
// the nodes a helper reads never change once made.
std::string reference_to(const bdd& condition) {
  const bdd* address = &condition;
  std::string bytes(sizeof address, '\0');
  std::memcpy(&bytes[0], &address, sizeof address);
  return bytes;
}

const bdd& condition_referenced(const std::string& bytes) {
  const bdd* address = nullptr;
  if (bytes.size() != sizeof address) throw std::runtime_error("a condition to make rows of is no reference");
  std::memcpy(&address, bytes.data(), sizeof address);
  return *address;
}

}  // namespace

// Sharing pays for the items the helpers take only when the conditions
// without rows are many.
void condition_rows_maker::make_all(const std::vector<bdd>& conditions, std::vector<condition_rows>& rows) {
  constexpr std::size_t conditions_worth_sharing = 16;
  std::vector<std::size_t> unknown;
  std::vector<std::string> forms;  // empty for the conditions not looked up
  find_known_rows(conditions, rows, unknown, forms);
  const auto make_here = [&](std::size_t j) {
    return bytes_of_rows(rows_of_condition_carried(conditions[unknown[j]]));
  };
  std::vector<std::string> results;
  if (unknown.size() >= conditions_worth_sharing) {
    std::vector<std::string> items;
    items.reserve(unknown.size());
    for (std::size_t k : unknown) items.push_back(reference_to(conditions[k]));
    shared_work::share(kind, items, make_here, results);
  } else {
    for (std::size_t j = 0; j < unknown.size(); ++j) results.push_back(make_here(j));
  }
  for (std::size_t j = 0; j < unknown.size(); ++j) {
    rows[unknown[j]] = rows_of_bytes(results[j]);
    if (!forms[j].empty()) keep_made_rows(forms[j], results[j]);
  }
}

bool condition_rows_maker::help_others() {
  return shared_work::help(kind, [this](const std::string& item) {
    return bytes_of_rows(rows_of_condition_carried(condition_referenced(item)));
  });
}

bddpp_manager& condition_rows_maker::cover_manager() {
  if (covers != nullptr && bdd_node_count(covers.get()) <= cover_nodes_at_most) return *covers;
  irredundant_covers_made.reset();
  covers = std::make_unique<bddpp_manager>(&manager);
  irredundant_covers_made = std::make_unique<irredundant_covers>(covers.get());
  return *covers;
}

condition_rows condition_rows_maker::rows_of_condition_carried(const bdd& condition) {
  bddpp_manager& cube_manager = cover_manager();
  const bdd carried = Bdd_isomorphe(&cube_manager, condition.manager_ref(), condition);
  if (irredundant) return rows_of_irredundant_cover(carried);
  return rows_of_cover(cube_manager, carried);
}

condition_rows condition_rows_maker::rows_of_irredundant_cover(const bdd& condition) {
  condition_rows rows;
  rows.count = irredundant_covers_made->visit_products(
      condition, [&](const std::vector<int>& product) { append_column(product, rows.columns); });
  return rows;
}

condition_rows condition_rows_maker::rows_of_cover(bddpp_manager& cube_manager, const bdd& condition) {
  condition_rows rows;
  condition_cover(cube_manager, condition, irredundant, 0, cover);
  for (const bdd& cube : cover) append_column(cube_manager, cube, rows.columns);
  rows.count = cover.size();
  cover.clear();
  return rows;
}

// Bdd_to_literals refuses the constant true, which mentions no input.
void condition_rows_maker::append_column(bddpp_manager& cube_manager, const bdd& cube, std::string& columns) {
  literals.assign(cube_manager.nb_vars, 2);
  if (!cube_manager.Bdd_is_tautology(cube, 1)) cube_manager.Bdd_to_literals(cube, literals.data());
  append_column(literals, columns);
}

void condition_rows_maker::append_column(const std::vector<int>& product, std::string& columns) const {
  for (const long variable : input_variables) {
    const int literal = variable < 0 ? 2 : product[variable];
    columns += literal == 0 ? '0' : (literal == 1 ? '1' : '-');
  }
}

namespace {

// A row is its input column and a blank, the two numbers, then a blank and
// the output column, and the end of the line. Lines without inputs or
// without outputs leave that column out rather than writing an empty field.
std::size_t row_start_width(std::size_t input_width) { return input_width > 0 ? input_width + 1 : 0; }

void append_number(int number, std::string& out) {
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, written.ptr);
}

}  // namespace

kiss_row_renderer::kiss_row_renderer(bddpp_manager& manager, const std::vector<FSM_input>& inputs, bool irredundant)
    : input_width(inputs.size()), make_rows(manager, inputs.data(), static_cast<int>(inputs.size()), irredundant) {}

// The text: the number of rows, the end of every row (the outputs and the
// end of the line), then the start of each row (its input column).
std::size_t kiss_row_renderer::append_transition(const bdd& condition, const std::string& output_column,
                                                 std::string& text) {
  const condition_rows& rows = rows_of_condition.get(condition, [&](const bdd& f) { return make_rows(f); });
  append_varint(rows.count, text);
  if (!output_column.empty()) {
    text += ' ';
    text += output_column;
  }
  text += '\n';
  if (input_width == 0) return rows.count;
  // Millions of rows: each is copied into place rather than appended.
  const std::size_t start_width = row_start_width(input_width);
  const std::size_t first = text.size();
  text.resize(first + rows.count * start_width);
  char* start = &text[first];
  for (std::size_t r = 0; r < rows.count; ++r, start += start_width) {
    std::memcpy(start, rows.columns.data() + r * input_width, input_width);
    start[input_width] = ' ';
  }
  return rows.count;
}

// A state of hundreds of thousands of transitions would hold the serial
// forms and the rows of all its conditions three times over, in flight and
// in the memo: they are made a slice at a time, each slice large enough to
// share among the threads.
void kiss_row_renderer::prepare(const std::vector<bdd>& conditions) {
  constexpr std::size_t slice_conditions = 4096;
  for (std::size_t first = 0; first < conditions.size(); first += slice_conditions) {
    const std::size_t last = std::min(conditions.size(), first + slice_conditions);
    unmade.clear();
    for (std::size_t k = first; k < last; ++k)
      if (!rows_of_condition.has(conditions[k])) unmade.push_back(conditions[k]);
    make_rows.make_all(unmade, made);
    for (std::size_t k = 0; k < unmade.size(); ++k)
      rows_of_condition.get(unmade[k], [&](const bdd&) { return std::move(made[k]); });
  }
  unmade.clear();
  made.clear();
}

long append_numbered_rows(std::string_view text, std::size_t input_width, int current, int next, std::string& out,
                          std::uint64_t first_row, std::uint64_t most_rows) {
  std::size_t position = 0;
  std::uint64_t rows = 0;
  const std::size_t start_width = row_start_width(input_width);
  if (!read_varint(text, position, rows)) return -1;
  if (start_width > 0 && rows > (text.size() - position) / start_width) return -1;
  const std::size_t end_width = text.size() - position - rows * start_width;
  if (end_width == 0 || text[position + end_width - 1] != '\n') return -1;
  if (first_row >= rows) return 0;
  rows = std::min(rows - first_row, most_rows);
  if (rows == 0) return 0;
  const char* row_starts = text.data() + position + end_width + first_row * start_width;
  // The first row is written whole; what follows its input column is the
  // same on every other row, which copies it from there.
  const std::size_t first = out.size();
  out.append(row_starts, start_width);
  append_number(current, out);
  out += ' ';
  append_number(next, out);
  out.append(text, position, end_width);
  const std::size_t row_width = out.size() - first;
  out.resize(first + rows * row_width);
  char* row = &out[first];
  for (std::size_t r = 1; r < rows; ++r) {
    std::memcpy(row + r * row_width, row_starts + r * start_width, start_width);
    std::memcpy(row + r * row_width + start_width, row + start_width, row_width - start_width);
  }
  return static_cast<long>(rows);
}
