#include "fsm/FSM.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/debug_tree.h"
#include "fsm/internal/oc_tree.h"
#include "fsm/internal/tree_shape.h"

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

// Builds the shape of a tree from the conditions alone.
class ShapeBuilder {
 public:
  ShapeBuilder(bddpp_manager* manager, decision_tree_shape& shape)
      : manager(manager), shape(shape) {}

  // Recursion depth is bounded by the length of the order, i.e. the number
  // of variables the state's conditions use. Returns the node's position.
  int build(std::list<long>::const_iterator next, std::list<long>::const_iterator end,
            const std::vector<LiveCondition>& live) {
    for (; next != end; ++next) {
      if (some_condition_depends_on(live, *next)) return test_node(next, end, live);
    }
    return leaf(live);
  }

 private:
  bddpp_manager* manager;
  decision_tree_shape& shape;

  bool some_condition_depends_on(const std::vector<LiveCondition>& live, long index) const {
    for (const LiveCondition& entry : live)
      if (manager->Variable_awaited(entry.condition, index)) return true;
    return false;
  }

  // Conditions that became false can never be true in a leaf below; they are
  // dropped so that deep trees do not cofactor them again and again. The
  // reduction by a literal is the cofactor, which leaves a condition that
  // does not depend on the variable as it is: a state's thousands of
  // conditions are asked that of their support, at every node.
  std::vector<LiveCondition> cofactor(const std::vector<LiveCondition>& live, long index,
                                      const bdd& literal) const {
    std::vector<LiveCondition> reduced;
    reduced.reserve(live.size());
    const bdd zero = manager->Bdd_zero();
    for (const LiveCondition& entry : live) {
      if (!manager->Variable_awaited(entry.condition, index)) {
        reduced.push_back(entry);
        continue;
      }
      bdd condition = manager->Bdd_cube_reduce(entry.condition, literal);
      if (condition != zero) reduced.push_back({condition, entry.transition});
    }
    return reduced;
  }

  int test_node(std::list<long>::const_iterator variable, std::list<long>::const_iterator end,
                const std::vector<LiveCondition>& live) {
    const long index = *variable;
    const int position = static_cast<int>(shape.nodes.size());
    shape.nodes.push_back({static_cast<int>(index), -1, -1, 0, 0});
    const bdd literal = manager->Bdd_var_by_index(index);
    auto rest = std::next(variable);
    const int right = build(rest, end, cofactor(live, index, literal));
    const int left = build(rest, end, cofactor(live, index, manager->Bdd_not(literal)));
    shape.nodes[position].right = right;
    shape.nodes[position].left = left;
    return position;
  }

  // The transitions whose condition has become true, in their order.
  int leaf(const std::vector<LiveCondition>& live) {
    const int position = static_cast<int>(shape.nodes.size());
    const int first = static_cast<int>(shape.true_transitions.size());
    const bdd one = manager != nullptr ? manager->Bdd_one() : bdd();
    for (const LiveCondition& entry : live) {
      if (manager == nullptr || entry.condition != one) continue;
      shape.true_transitions.push_back(entry.transition);
    }
    shape.nodes.push_back(
        {-1, -1, -1, first, static_cast<int>(shape.true_transitions.size()) - first});
    return position;
  }
};

// Makes the tree of a shape for one state, its nodes in the order of the
// shape's construction: the messages on overlapping conditions come out as
// a construction would print them.
class ShapeInstance {
 public:
  ShapeInstance(const decision_tree_shape& shape, int state, bddpp_manager* manager,
                const int* post_states, const bdd* actions)
      : shape(shape), state(state), manager(manager), post_states(post_states),
        actions(actions) {}

  BTree<FSM_dec_node>* make_root() {
    const decision_tree_shape::node& node = shape.nodes[0];
    auto tree = new BTree<FSM_dec_node>(item_of(node));
    if (node.variable_index >= 0) link_children(tree->node(), node);
    return tree;
  }

 private:
  const decision_tree_shape& shape;
  int state;
  bddpp_manager* manager;
  const int* post_states;
  const bdd* actions;

  // Children are made as bare nodes: a cursor per node would only be
  // allocated to be dropped.
  BTree_node<FSM_dec_node>* make(int position) {
    const decision_tree_shape::node& node = shape.nodes[position];
    auto made = new BTree_node<FSM_dec_node>;
    made->item = item_of(node);
    if (node.variable_index >= 0) link_children(made, node);
    return made;
  }

  // The right subtree first, as the construction printed its messages.
  void link_children(BTree_node<FSM_dec_node>* parent, const decision_tree_shape::node& node) {
    parent->link_right(make(node.right));
    parent->link_left(make(node.left));
  }

  FSM_dec_node item_of(const decision_tree_shape::node& node) {
    if (node.variable_index >= 0) return FSM_dec_node(manager, node.variable_index, 0, bdd());
    return leaf_item(node);
  }

  // The last condition that has become true wins; any earlier true one means
  // the conditions overlap.
  FSM_dec_node leaf_item(const decision_tree_shape::node& node) {
    int post_state = 0;
    bdd emitted;
    int previous = -1;
    for (int k = 0; k < node.true_count; ++k) {
      const int i = shape.true_transitions[node.first_true + k];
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
    return FSM_dec_node(manager, -1, post_state, emitted);
  }
};

// Writes the action codes of the outputs the node emits: the variables whose
// literal is 1 in the literal vector of its actions, by increasing index.
// Constant actions name no output and are not converted (the constant one
// would end the process in the conversion). An empty handle is converted
// all the same when `warn_empty` is set, for the conversion reports it.
std::string emitted_codes(bddpp_manager* manager, const bdd& actions, const long* code,
                          std::vector<int>& literals, bool warn_empty) {
  const bool empty = is_empty_handle(actions);
  if (empty && !warn_empty) return std::string();
  if (!empty && manager->Bdd_is_tautology(actions)) return std::string();
  literals.resize(static_cast<size_t>(manager->nb_vars));
  manager->Bdd_to_literals(actions, literals.data());
  if (empty) return std::string();
  // Only variables of the support can be literals of the cube; scanning
  // them instead of the whole vector keeps the cost off the variable count.
  std::string text;
  for (long index : manager->set_of_index_depend_on(actions))
    if (index >= 0 && index < static_cast<long>(literals.size()) && literals[index] == 1) {
      text += std::to_string(code[index]);
      text += ' ';
    }
  return text;
}

void put_emitted_codes(std::ostream& os, const FSM_dec_node& item, const long* code,
                       oc_print_buffers& buffers) {
  bddpp_manager* manager = item.manager;
  if (manager == nullptr) return;
  auto compute = [&](const bdd& f) {
    return emitted_codes(manager, f, code, buffers.literals, buffers.warn_empty_actions);
  };
  if (item.actions.manager_ref() == manager)
    os << buffers.emitted_codes.get(item.actions, compute);
  else
    os << compute(item.actions);
}

// The buffers are shared by all nodes of a print.
void put_OC5_node(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  oc_print_buffers& buffers) {
  const FSM_dec_node& item = tree.item_value();
  put_emitted_codes(os, item, code, buffers);
  if (item.variable_index < 0) {
    os << '<' << item.post_state << '>';
    return;
  }
  os << code[item.variable_index] << " (";
  if (tree.has_right_soon()) {
    tree.right_soon();
    put_OC5_node(os, tree, code, buffers);
    tree.father();
  }
  os << ") (";
  if (tree.has_left_soon()) {
    tree.left_soon();
    put_OC5_node(os, tree, code, buffers);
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

decision_tree_shape decision_tree_shape_of(const std::list<long>& order, bddpp_manager* manager,
                                           int count, const bdd* conditions) {
  std::vector<LiveCondition> live;
  live.reserve(count > 0 ? count : 0);
  const bdd zero = manager != nullptr ? manager->Bdd_zero() : bdd();
  for (int i = 0; i < count; ++i)
    if (manager == nullptr || conditions[i] != zero) live.push_back({conditions[i], i});
  decision_tree_shape shape;
  ShapeBuilder builder(manager, shape);
  if (manager == nullptr)
    builder.build(order.end(), order.end(), live);
  else
    builder.build(order.begin(), order.end(), live);
  return shape;
}

BTree<FSM_dec_node>* decision_tree_of_shape(const decision_tree_shape& shape, int state,
                                            bddpp_manager* manager, const int* post_states,
                                            const bdd* actions) {
  return ShapeInstance(shape, state, manager, post_states, actions).make_root();
}

BTree<FSM_dec_node>* decision_tree_construction(int state, const std::list<long>& order,
                                                bddpp_manager* manager, int count,
                                                int /*variables_number*/, bdd* conditions,
                                                int* post_states, bdd* actions) {
  return decision_tree_of_shape(decision_tree_shape_of(order, manager, count, conditions), state,
                                manager, post_states, actions);
}

void put_OC5_tree(std::ostream& os, BTree<FSM_dec_node>& tree, const long* code,
                  oc_print_buffers& buffers) {
  put_OC5_node(os, tree, code, buffers);
}

void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree, long* code) {
  oc_print_buffers buffers;
  put_OC5_node(os, tree, code, buffers);
}

namespace {

// Line ends are plain '\n': the writers flush once they are done, which
// gives the same bytes as a flush per line at a fraction of the cost.
void put_debug_node(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree,
                    int depth, bdd_memo<std::string>& product_texts) {
  const std::size_t width = 2 * static_cast<std::size_t>(depth > 0 ? depth : 0);
  // Deep trees indent by hundreds of blanks: written a block at a time.
  auto indent = [&] {
    static const std::string blanks(64, ' ');
    for (std::size_t left = width; left > 0;) {
      const std::size_t block = left < blanks.size() ? left : blanks.size();
      os.write(blanks.data(), static_cast<std::streamsize>(block));
      left -= block;
    }
  };
  const FSM_dec_node& item = tree.item_value();
  indent();
  if (manager != nullptr && !is_empty_handle(item.actions) &&
      !manager->Bdd_is_tautology(item.actions)) {
    auto product_text = [&](const bdd& f) {
      return manager->Print_product_to_String(", ", "not ", "", f);
    };
    os << "emit ";
    if (item.actions.manager_ref() == manager)
      os << product_texts.get(item.actions, product_text);
    else
      os << product_text(item.actions);
    os << ' ';
  }
  if (item.variable_index < 0 || manager == nullptr) {
    os << "goto " << item.post_state;
    return;
  }
  os << "if " << manager->Name_var_by_index(item.variable_index) << " then\n";
  indent();
  os << "(\n";
  if (tree.has_right_soon()) {
    tree.right_soon();
    put_debug_node(os, manager, tree, depth + 1, product_texts);
    tree.father();
  }
  os << '\n';
  indent();
  os << ")\n";
  indent();
  os << "else\n";
  indent();
  os << "(\n";
  if (tree.has_left_soon()) {
    tree.left_soon();
    put_debug_node(os, manager, tree, depth + 1, product_texts);
    tree.father();
  }
  os << '\n';
  indent();
  os << ')';
}

}  // namespace

void put_debug_tree(std::ostream& os, bddpp_manager& manager, BTree<FSM_dec_node>& tree,
                    int depth, bdd_memo<std::string>& product_texts) {
  put_debug_node(os, &manager, tree, depth, product_texts);
}

void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager,
                             BTree<FSM_dec_node>& tree, int depth) {
  bdd_memo<std::string> product_texts;
  put_debug_node(os, &manager, tree, depth, product_texts);
}
