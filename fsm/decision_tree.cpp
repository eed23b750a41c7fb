#include "fsm/FSM.h"

#include "fsm/internal/oc_tree.h"

#include <iostream>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

bool is_empty_handle(const bdd& f) { return f.manager_ref() == nullptr || f.node() == nullptr; }

// A transition still possible on the current path, with its condition
// cofactored by the tests above.
struct LiveCondition {
  bdd condition;
  int transition;  // position in the arrays given to the construction
};

class TreeBuilder {
 public:
  TreeBuilder(int state, bddpp_manager* manager, const int* post_states, const bdd* actions)
      : state(state), manager(manager), post_states(post_states), actions(actions) {}

  // Recursion depth is bounded by the length of the order, i.e. the number
  // of variables the state's conditions use.
  BTree<FSM_dec_node>* build(std::list<long>::const_iterator next,
                             std::list<long>::const_iterator end,
                             const std::vector<LiveCondition>& live) {
    for (; next != end; ++next) {
      if (some_condition_depends_on(live, *next)) return test_node(next, end, live);
    }
    return leaf(live);
  }

 private:
  int state;
  bddpp_manager* manager;
  const int* post_states;
  const bdd* actions;

  bool some_condition_depends_on(const std::vector<LiveCondition>& live, long index) const {
    for (const LiveCondition& entry : live)
      if (manager->Variable_awaited(entry.condition, index)) return true;
    return false;
  }

  // Conditions that became false can never be true in a leaf below; they are
  // dropped so that deep trees do not cofactor them again and again.
  std::vector<LiveCondition> cofactor(const std::vector<LiveCondition>& live,
                                      const bdd& literal) const {
    std::vector<LiveCondition> reduced;
    reduced.reserve(live.size());
    const bdd zero = manager->Bdd_zero();
    for (const LiveCondition& entry : live) {
      bdd condition = manager->Bdd_reduce(entry.condition, literal);
      if (condition != zero) reduced.push_back({condition, entry.transition});
    }
    return reduced;
  }

  BTree<FSM_dec_node>* test_node(std::list<long>::const_iterator variable,
                                 std::list<long>::const_iterator end,
                                 const std::vector<LiveCondition>& live) {
    const long index = *variable;
    auto tree = new BTree<FSM_dec_node>(FSM_dec_node(manager, static_cast<int>(index), 0, bdd()));
    const bdd literal = manager->Bdd_var_by_index(index);
    auto rest = std::next(variable);
    std::unique_ptr<BTree<FSM_dec_node>> right(build(rest, end, cofactor(live, literal)));
    tree->link_right(*right);
    std::unique_ptr<BTree<FSM_dec_node>> left(
        build(rest, end, cofactor(live, manager->Bdd_not(literal))));
    tree->link_left(*left);
    return tree;
  }

  // The last condition that has become true wins; any earlier true one means
  // the conditions overlap.
  BTree<FSM_dec_node>* leaf(const std::vector<LiveCondition>& live) {
    int post_state = 0;
    bdd emitted;
    int previous = -1;
    const bdd one = manager != nullptr ? manager->Bdd_one() : bdd();
    for (const LiveCondition& entry : live) {
      if (manager == nullptr || entry.condition != one) continue;
      const int i = entry.transition;
      if (previous >= 0) {
        std::cerr << "ERREUR DANS 'decision_tree_construction:" << std::endl
                  << "   BDDS NON DISJONCTIFS !" << std::endl
                  << "transition (" << state << "," << post_states[i] << ")"
                  << " vis a vis de la transition (" << state << "," << post_states[previous]
                  << ")" << std::endl
                  << std::endl;
      }
      post_state = post_states[i];
      emitted = actions[i];
      previous = i;
    }
    return new BTree<FSM_dec_node>(FSM_dec_node(manager, -1, post_state, emitted));
  }
};

// Writes the action codes of the outputs the node emits: the variables whose
// literal is 1 in the literal vector of its actions, by increasing index.
// Constant actions name no output and are not converted (the constant one
// would end the process in the conversion). An empty handle is converted
// all the same, for the conversion reports it.
void put_emitted_codes(std::ostream& os, const FSM_dec_node& item, const long* code,
                       std::vector<int>& literals) {
  bddpp_manager* manager = item.manager;
  if (manager == nullptr) return;
  const bool empty = is_empty_handle(item.actions);
  if (!empty && manager->Bdd_is_tautology(item.actions)) return;
  literals.resize(static_cast<size_t>(manager->nb_vars));
  manager->Bdd_to_literals(item.actions, literals.data());
  if (empty) return;
  // Only variables of the support can be literals of the cube; scanning
  // them instead of the whole vector keeps the cost off the variable count.
  for (long index : manager->set_of_index_depend_on(item.actions))
    if (index >= 0 && index < static_cast<long>(literals.size()) && literals[index] == 1)
      os << code[index] << ' ';
}

// The buffer of the literal vector is shared by all nodes of a print.
void put_OC5_node(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  std::vector<int>& literals) {
  const FSM_dec_node& item = tree.item_value();
  put_emitted_codes(os, item, code, literals);
  if (item.variable_index < 0) {
    os << '<' << item.post_state << '>';
    return;
  }
  os << code[item.variable_index] << " (";
  if (tree.has_right_soon()) {
    tree.right_soon();
    put_OC5_node(os, tree, code, literals);
    tree.father();
  }
  os << ") (";
  if (tree.has_left_soon()) {
    tree.left_soon();
    put_OC5_node(os, tree, code, literals);
    tree.father();
  }
  os << ')';
}

}  // namespace

FSM_dec_node::FSM_dec_node(bddpp_manager* manager, int variable_index, int post_state,
                           const bdd& actions)
    : manager(manager), variable_index(variable_index), post_state(post_state) {
  this->actions = (manager == nullptr || is_empty_handle(actions)) ? bdd() : actions;
}

FSM_dec_node::FSM_dec_node(const FSM_dec_node& other) { *this = other; }

FSM_dec_node& FSM_dec_node::operator=(const FSM_dec_node& other) {
  manager = other.manager;
  variable_index = other.variable_index;
  actions = (other.manager == nullptr || is_empty_handle(other.actions)) ? bdd() : other.actions;
  post_state = other.post_state;
  return *this;
}

BTree<FSM_dec_node>* decision_tree_construction(int state, const std::list<long>& order,
                                                bddpp_manager* manager, int count,
                                                int /*variables_number*/, bdd* conditions,
                                                int* post_states, bdd* actions) {
  std::vector<LiveCondition> live;
  live.reserve(count > 0 ? count : 0);
  const bdd zero = manager != nullptr ? manager->Bdd_zero() : bdd();
  for (int i = 0; i < count; ++i)
    if (manager == nullptr || conditions[i] != zero) live.push_back({conditions[i], i});
  TreeBuilder builder(state, manager, post_states, actions);
  if (manager == nullptr) return builder.build(order.end(), order.end(), live);
  return builder.build(order.begin(), order.end(), live);
}

void put_OC5_tree(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  std::vector<int>& literals) {
  put_OC5_node(os, tree, code, literals);
}

void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree, long* code) {
  std::vector<int> literals;
  put_OC5_node(os, tree, code, literals);
}

namespace {

// Line ends are plain '\n': the writers flush once they are done, which
// gives the same bytes as a flush per line at a fraction of the cost.
void put_debug_node(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree,
                    int depth) {
  const std::string indentation(2 * static_cast<size_t>(depth > 0 ? depth : 0), ' ');
  const FSM_dec_node& item = tree.item_value();
  os << indentation;
  if (manager != nullptr && !is_empty_handle(item.actions) &&
      !manager->Bdd_is_tautology(item.actions))
    os << "emit " << manager->Print_product_to_String(", ", "not ", "", item.actions) << ' ';
  if (item.variable_index < 0 || manager == nullptr) {
    os << "goto " << item.post_state;
    return;
  }
  os << "if " << manager->Name_var_by_index(item.variable_index) << " then\n"
     << indentation << "(\n";
  if (tree.has_right_soon()) {
    tree.right_soon();
    put_debug_node(os, manager, tree, depth + 1);
    tree.father();
  }
  os << '\n' << indentation << ")\n" << indentation << "else\n" << indentation << "(\n";
  if (tree.has_left_soon()) {
    tree.left_soon();
    put_debug_node(os, manager, tree, depth + 1);
    tree.father();
  }
  os << '\n' << indentation << ')';
}

}  // namespace

void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager,
                             BTree<FSM_dec_node>& tree, int depth) {
  put_debug_node(os, &manager, tree, depth);
}
