#ifndef NETFOLD_FSM_KISS_ROWS_H
#define NETFOLD_FSM_KISS_ROWS_H

// The KISS2 rows of a transition, made where its state is expanded and
// finished by whoever numbers the states: the text of a transition leaves
// out its two state numbers, which are the only part that depends on the
// numbering. Every row of a transition shares its state numbers and its
// outputs, so the text holds the number of rows, the outputs' end of a row
// once, and the input columns of each row.

#include "bdd/bddpp.h"
#include "bdd/irredundant_covers.h"
#include "fsm/FSM.h"
#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/memo_lookups.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class shared_memo;

/// The rows of one condition: one input column of '0', '1' and '-' per
/// row, one after the other. Without inputs the columns are empty and only
/// the count tells the rows.
struct condition_rows {
  std::string columns;
  std::size_t count = 0;
};

/// The rows of a condition, one per cube. Disjoint cubes, so that no input
/// combination gets two lines, unless the fewer rows of the irredundant
/// cover are asked for: the conditions of a state are disjoint, so rows of
/// two transitions still never overlap. The covers are made in a manager of
/// their own, into which the condition is carried, and emptied past a
/// bound: the functions a cover makes on the way would otherwise stay in
/// the state's manager until the state is done, on a state of hundreds of
/// thousands of conditions gigabytes of them.
class condition_rows_maker {
 public:
  /// The covers' manager is emptied once it holds more than
  /// `cover_nodes_at_most` nodes: small enough to stay in the processor's
  /// caches, which on s641 makes the covers 1.4 times as fast as with a
  /// bound of a million. The rows are shared through `rows_memo`, by
  /// default the process's memo of rows of this kind.
  condition_rows_maker(bddpp_manager& manager, const FSM_input* inputs, int inputs_number, bool irredundant,
                       std::size_t cover_nodes_at_most = std::size_t(1) << 16, shared_memo* rows_memo = nullptr);
  condition_rows operator()(const bdd& condition);
  /// The rows of each of `conditions` into `rows`, those of many
  /// conditions made by this thread and the threads that help.
  void make_all(const std::vector<bdd>& conditions, std::vector<condition_rows>& rows);
  /// Makes, in this thread's covers' manager, rows that another thread's
  /// make_all of the same kind posted, reading the conditions in that
  /// thread's manager; false when there were none.
  bool help_others();

 private:
  /// The rows of `condition`, of this manager or of a thread's that waits
  /// for them, carried into the covers' manager.
  condition_rows rows_of_condition_carried(const bdd& condition);
  /// The rows of the cover of `condition`, a function of `cube_manager`
  /// (the empty handle's cover reports the fault).
  condition_rows rows_of_cover(bddpp_manager& cube_manager, const bdd& condition);
  /// The rows of the irredundant cover of `condition`, a function of the
  /// covers' manager.
  condition_rows rows_of_irredundant_cover(const bdd& condition);
  /// The manager to carry a condition into, emptied first when it has
  /// grown too large.
  bddpp_manager& cover_manager();
  /// Whether the shared memo, when it is asked, has the rows of
  /// `condition`, which then go to `rows`; `form` is left the condition's
  /// serial form, or empty when the memo was not asked.
  bool find_known_rows(const bdd& condition, condition_rows& rows);
  /// Gives the memo the rows made of the condition whose serial form is
  /// `serial_form`, as rows_of_bytes reads them.
  void keep_made_rows(const std::string& serial_form, const std::string& rows_bytes);
  /// The rows the shared memo has of `conditions` (empty where it has
  /// none), with the positions and serial forms of those it has not (an
  /// empty form for those it was not asked about).
  void find_known_rows(const std::vector<bdd>& conditions, std::vector<condition_rows>& rows,
                       std::vector<std::size_t>& unknown, std::vector<std::string>& forms);
  void append_column(bddpp_manager& cube_manager, const bdd& cube, std::string& columns);
  /// The column of the product whose literals, by variable index, are
  /// `product`.
  void append_column(const std::vector<int>& product, std::string& columns) const;

  bddpp_manager& manager;
  std::unique_ptr<bddpp_manager> covers;
  std::unique_ptr<irredundant_covers> irredundant_covers_made;
  std::size_t cover_nodes_at_most;
  std::vector<long> input_variables;
  bool irredundant;
  std::list<bdd> cover;
  std::vector<int> literals;
  // The rows every thread made, by the condition's serial form, and what
  // they depend on besides it; the kind also names the work shared.
  std::string kind;
  shared_memo* shared;
  memo_lookups lookups;
  std::string form;
  std::string kept;
};

/// Makes the text of transitions with their state numbers left out. The
/// rows of each condition are made once, until the manager collects.
class kiss_row_renderer {
 public:
  kiss_row_renderer(bddpp_manager& manager, const std::vector<FSM_input>& inputs, bool irredundant);

  /// Appends the text of the transition under `condition` whose outputs
  /// are `output_column` (one '0' or '1' per output) to `text`; returns the
  /// number of its rows.
  std::size_t append_transition(const bdd& condition, const std::string& output_column, std::string& text);
  /// Makes the rows of the conditions of a state's transitions at once, so
  /// that threads that help can take a share of them.
  void prepare(const std::vector<bdd>& conditions);
  /// Makes rows another thread's renderer of the same kind prepares; false
  /// when there were none.
  bool help_others() { return make_rows.help_others(); }

 private:
  std::size_t input_width;
  condition_rows_maker make_rows;
  bdd_memo<condition_rows> rows_of_condition;
  std::vector<bdd> unmade;
  std::vector<condition_rows> made;
};

/// Appends the rows of a transition's `text` from kiss_row_renderer, for
/// automata of `input_width` inputs, to `out` with the state numbers
/// `current` and `next` (as the table writes them): at most `most_rows` of
/// them, from row `first_row` on. Returns the number of rows appended, or
/// -1 when `text` is not such text.
long append_numbered_rows(std::string_view text, std::size_t input_width, int current, int next, std::string& out,
                          std::uint64_t first_row = 0, std::uint64_t most_rows = UINT64_MAX);

#endif
