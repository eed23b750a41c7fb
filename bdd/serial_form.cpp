#include "bdd/serial_form.h"

#include "bdd/collector.h"
#include "util/varint.h"
#include "util/word_numbers.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A child as (position << 1) | complemented; position 0 is the terminal,
// node k of the list is position k + 1.
std::uint64_t reference(std::uint64_t position, int link) { return position << 1 | (link < 0 ? 1 : 0); }

// The positions of the nodes listed so far, by address, in a table that
// the thread keeps from one function to the next.
class node_positions {
 public:
  /// The position of n, 0 when n was not put.
  std::uint64_t of(const bdd_node* n) const { return numbers.of(reinterpret_cast<word_numbers::word>(n)); }
  void put(const bdd_node* n, std::uint64_t position) { numbers.put(reinterpret_cast<word_numbers::word>(n), position); }
  /// Forgets every node.
  void clear() { numbers.clear(); }

 private:
  word_numbers numbers;
};

// The nodes below and at `root`, children before parents, each once,
// numbered from 1 in that order.
void list_nodes(bdd_node* root, node_positions& positions, std::vector<bdd_node*>& order) {
  std::vector<std::pair<bdd_node*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [node, children_done] = stack.back();
    stack.pop_back();
    if (node->var_id < 0 || positions.of(node) != 0) continue;
    if (children_done) {
      order.push_back(node);
      positions.put(node, order.size());
      continue;
    }
    stack.push_back({node, true});
    stack.push_back({node->else_node, false});
    stack.push_back({node->then_node, false});
  }
}

// The nodes of f, children first; the root's position is returned, the link
// type is not written.
std::uint64_t append_nodes(const bdd& f, std::string& bytes) {
  bddpp_manager* m = f.manager_ref();
  thread_local node_positions positions;
  thread_local std::vector<bdd_node*> order;
  positions.clear();
  order.clear();
  list_nodes(f.node(), positions, order);
  auto position_of = [&](const bdd_node* n) { return n->var_id < 0 ? 0 : positions.of(n); };
  append_varint(order.size(), bytes);
  for (const bdd_node* n : order) {
    append_varint(static_cast<std::uint64_t>(m->index_of_id[n->var_id]), bytes);
    append_varint(reference(position_of(n->then_node), 1), bytes);
    append_varint(reference(position_of(n->else_node), n->else_link_type), bytes);
  }
  return position_of(f.node());
}

}  // namespace

// A single variable at index 3 gives 1, 3, 0, 1, 2: one node, its index, the plain terminal, the
// complemented terminal, and the root at position 1 with a plain link.
void Bdd_append_serial_form(const bdd& f, std::string& bytes) {
  const std::uint64_t root = append_nodes(f, bytes);
  append_varint(reference(root, f.link_type()), bytes);
}

bool Bdd_read_serial_form(bddpp_manager* m, const std::string& bytes, std::size_t& position, bdd& f) {
  std::uint64_t count = 0;
  // Each node takes at least one byte, so a count above the number of bytes is refused before
  // memory is reserved for it.
  if (!read_varint(bytes, position, count) || count > bytes.size()) return false;
  bdd_node* terminal = m->Bdd_one().node();
  std::vector<bdd_node*> nodes{terminal};
  nodes.reserve(count + 1);
  auto child = [&](std::uint64_t ref, int& link) -> bdd_node* {
    link = (ref & 1) != 0 ? -1 : 1;
    // Only nodes already read can be named; a reference further ahead gives null and the form is
    // refused.
    return (ref >> 1) < nodes.size() ? nodes[ref >> 1] : nullptr;
  };
  for (std::uint64_t k = 0; k < count; ++k) {
    std::uint64_t index = 0, then_ref = 0, else_ref = 0;
    if (!read_varint(bytes, position, index) || !read_varint(bytes, position, then_ref) ||
        !read_varint(bytes, position, else_ref))
      return false;
    int then_link = 1, else_link = 1, link = 1;
    bdd_node* then_child = child(then_ref, then_link);
    bdd_node* else_child = child(else_ref, else_link);
    if (then_child == nullptr || else_child == nullptr || then_link < 0 ||
        index >= static_cast<std::uint64_t>(m->nb_vars))
      return false;
    nodes.push_back(
        m->Find_or_create_bdd_node(static_cast<long>(index), 1, else_link, then_child, else_child, link));
    // A canonical form keeps every then edge plain.
    if (link < 0) return false;
  }
  std::uint64_t root_ref = 0;
  int root_link = 1;
  if (!read_varint(bytes, position, root_ref)) return false;
  bdd_node* root = child(root_ref, root_link);
  if (root == nullptr) return false;
  // f is assigned only once the whole form has been read; position may already have moved when
  // false is returned.
  f = bdd(m, root_link, root);
  return true;
}

bool Bdd_skip_serial_form(const std::string& bytes, std::size_t& position) {
  std::uint64_t count = 0, number = 0;
  if (!read_varint(bytes, position, count) || count > bytes.size()) return false;
  // Three numbers for each node and one for the root: two nodes make seven.
  for (std::uint64_t k = 0; k < 3 * count + 1; ++k)
    if (!read_varint(bytes, position, number)) return false;
  return true;
}

void bdd_serial_forms::append(const bdd& f, std::string& bytes) {
  const std::uint64_t collections = bdd_collections_of(manager);
  // The forms are keyed by node address, which is relied on only until the next collection, so a
  // new count drops them all.
  if (collections != collections_seen) {
    forms.clear();
    collections_seen = collections;
  }
  // The key leaves out the link, so f and its negation share an entry and differ only in the root
  // reference appended below.
  auto found = forms.find(f.node());
  if (found == forms.end()) {
    node_form form;
    form.root = append_nodes(f, form.nodes);
    found = forms.emplace(f.node(), std::move(form)).first;
  }
  bytes += found->second.nodes;
  append_varint(reference(found->second.root, f.link_type()), bytes);
}
