/*
 * Finds the equations lying on a dependency cycle and returns their names. The finder starts a
 * walk from each equation not yet reached, closes components as the walk backs out of them, and
 * leaves one flag per variable, which the function turns into names. Its state is never reset, so
 * a finder serves for one search.
 */
#include "expr/combinational_loops.h"

#include "expr/Bddexpression.h"

#include <algorithm>
#include <utility>

namespace {

// Strongly connected components of the dependency graph (Tarjan), without
// recursion: a chain of buffers can be as long as the netlist.
class loop_finder {
 public:
  // Points into the forest's own table, which must not grow during the search.
  explicit loop_finder(Bddexpressionwood& wood)
      : table(wood.Exp_table()),
        count(wood.Nb_bdd_vars()),
        order(count, -1),
        lowest(count, 0),
        on_stack(count, 0),
        on_loop(count, 0) {}

  std::vector<char> find() {
    for (long i = 0; i < count; ++i)
      if (has_equation(i) && order[i] < 0) visit(i);
    return on_loop;
  }

 private:
  bool has_equation(long i) const { return i >= 0 && i < count && table[i] != nullptr; }

  void enter(long i) {
    order[i] = lowest[i] = next_order++;
    stack.push_back(i);
    on_stack[i] = 1;
    walk.emplace_back(i, 0);
  }

  void visit(long root) {
    enter(root);
    while (!walk.empty()) {
      const long i = walk.back().first;
      const index_set& dependances = table[i]->dependances;
      std::size_t& next = walk.back().second;
      if (next < dependances.size()) {
        // The position advances before enter, which may reallocate walk and invalidate next.
        const long d = *(dependances.begin() + static_cast<long>(next++));
        // A self-dependence forms a component of one, which close_component does not flag.
        if (d == i) on_loop[i] = 1;
        if (!has_equation(d)) continue;
        if (order[d] < 0) {
          enter(d);
        } else if (on_stack[d]) {
          // Equations off the stack belong to closed components and cannot lead back to i.
          lowest[i] = std::min(lowest[i], order[d]);
        }
        continue;
      }
      walk.pop_back();
      if (!walk.empty()) lowest[walk.back().first] = std::min(lowest[walk.back().first], lowest[i]);
      if (lowest[i] == order[i]) close_component(i);
    }
  }

  void close_component(long root) {
    std::vector<long> component;
    long member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack[member] = 0;
      component.push_back(member);
    } while (member != root);
    // With a using b and b using a, lowest[b] drops to order[a] = 0, so both close together at a.
    // An equation merely using a closes alone.
    if (component.size() > 1)
      for (long m : component) on_loop[m] = 1;
  }

  Bddexpression** table;
  long count;
  long next_order = 0;
  std::vector<long> order;
  std::vector<long> lowest;
  std::vector<char> on_stack;
  std::vector<char> on_loop;
  std::vector<long> stack;
  std::vector<std::pair<long, std::size_t>> walk;
};

}  // namespace

std::vector<std::string> signals_on_combinational_loops(Bddexpressionwood& wood) {
  std::vector<char> on_loop = loop_finder(wood).find();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < on_loop.size(); ++i)
    if (on_loop[i]) names.push_back(wood.Exp_table()[i]->name);
  return names;
}
