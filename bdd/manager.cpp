/*
 * Creates the variables of one manager, builds its nodes and prints its functions. A function is a
 * node plus a link of 1 or -1, so one terminal serves both constants. A variable keeps its id for
 * life, while its index is its place in the order; nodes store the id, and index_of_id and
 * id_of_index translate. Node storage comes from the kernel, and nodes other than the terminal are
 * entered in the unique table. Marks and print numbers live in the nodes themselves, so walks over
 * shared nodes must clear marks before relying on them.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <iostream>
#include <vector>

using bdd_internal::edge;

// Packs a node into one number: the else link in bit 0, the else id from bit 1, the then id from
// bit 21 and v from bit 41. With v = 1, link 1 and both children of id 1 this gives 1 + 2 + 2^21 +
// 2^41 = 2199025352707. The values -1 and -3 return before the children are read, so these may
// then be null.
std::int64_t bdd_node_signature(long v, int link, bdd_node* then_child, bdd_node* else_child) {
  if (v == -1 || v == -3) return static_cast<std::int64_t>(v);
  const std::int64_t then_id = static_cast<std::int64_t>(then_child->global_id);
  const std::int64_t else_id = static_cast<std::int64_t>(else_child->global_id);
  std::uint64_t bits = (link == 1 ? 1u : 0u);
  bits |= static_cast<std::uint64_t>(else_id) << 1;
  bits |= static_cast<std::uint64_t>(then_id) << 21;
  const std::uint32_t high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) << 9);
  bits |= static_cast<std::uint64_t>(high) << 32;
  return static_cast<std::int64_t>(bits);
}

// Only stores the child pointers: counting the references on them and entering the node in the
// table are left to the caller.
bdd_node::bdd_node(bddpp_manager* m, long global_id, long var_id, int refs, int else_link,
                   bdd_node* then_child, bdd_node* else_child)
    : then_node(then_child),
      else_node(else_child),
      var_id(static_cast<std::int32_t>(var_id)),
      else_link_type(static_cast<std::int8_t>(else_link)),
      mark(0),
      support_kept(false),
      refs(refs),
      visit_stamp(0),
      global_id(static_cast<std::int32_t>(global_id)),
      print_id(0),
      manager(m) {}

std::int64_t bdd_node::signature() const {
  return var_id >= 0 ? bdd_node_signature(var_id, else_link_type, then_node, else_node) : -1;
}

namespace {

// The terminal takes global id 1, which is why node_counter starts at 2. It begins with one
// reference that belongs to no handle, and it is not put in the unique table.
void make_terminal(bddpp_manager* m) {
  m->terminal = new (m->kernel->allocate_node()) bdd_node(m, 1, -1, 1, 1, nullptr, nullptr);
  m->kernel->one = bdd_internal::make_edge(m->terminal, 1);
  m->kernel->zero = bdd_internal::make_edge(m->terminal, -1);
}

// Index of a node as the order checks see it: -3 outside any manager, -1 for
// the terminal.
long checked_index(bddpp_manager* m, bdd_node* n) {
  if (n->manager == nullptr) return -3;
  if (n->var_id < 0) return -1;
  return m->index_of_id[n->var_id];
}

}  // namespace

bddpp_manager::bddpp_manager()
    : nb_vars(0),
      capacity(16),
      node_counter(2),
      names(16),
      var_nodes(16, nullptr),
      index_of_id(16, 0),
      id_of_index(16, 0),
      unique_table(new bdd_unique_table(1024)),
      terminal(nullptr),
      kernel(new bdd_kernel_state(this)) {
  // The table gets its store before any node is made.
  unique_table->set_store(kernel);
  make_terminal(this);
}

// Copies the variables and their order, but none of the functions: each variable gets a fresh node
// here under its old id, so ids, indexes and names agree between the two managers.
bddpp_manager::bddpp_manager(bddpp_manager* other)
    : nb_vars(other->nb_vars),
      capacity(other->capacity),
      node_counter(2),
      names(other->names),
      var_nodes(other->capacity, nullptr),
      index_of_id(other->index_of_id),
      id_of_index(other->id_of_index),
      unique_table(new bdd_unique_table(1024)),
      name_table(other->name_table),
      terminal(nullptr),
      kernel(new bdd_kernel_state(this)) {
  unique_table->set_store(kernel);
  make_terminal(this);
  for (long id = 0; id < nb_vars; ++id) {
    // The literal x is "if x then 1 else not 1", hence the else link of -1 and two references on
    // the terminal.
    bdd_node* n = new (kernel->allocate_node())
        bdd_node(this, node_counter, id, 0, -1, terminal, terminal);
    ++node_counter;
    terminal->refs += 2;
    unique_table->insert(n);
    var_nodes[id] = n;
  }
}

bddpp_manager::~bddpp_manager() {
  // Nodes own nothing, so releasing their storage releases them.
  delete unique_table;
  // The table was given the kernel as its store, so it goes while the kernel still exists.
  delete kernel;
}

bdd bddpp_manager::New_var_last(const std::string& name) {
  return bdd(this, 1, New_node_var_last(name));
}

bdd_node* bddpp_manager::New_node_var_last(const std::string& name) {
  if (nb_vars >= capacity) {
    capacity *= 2;
    names.resize(capacity);
    var_nodes.resize(capacity, nullptr);
    index_of_id.resize(capacity, 0);
    id_of_index.resize(capacity, 0);
  }
  // One lookup serves both cases: a new name is entered with the next id, while a known name
  // changes no entry and yields the node it already has.
  const auto entry = name_table.emplace(name, nb_vars);
  if (!entry.second) return var_nodes[entry.first->second];
  const long id = nb_vars;
  names[id] = name;
  bdd_node* n = new (kernel->allocate_node()) bdd_node(this, node_counter, id, 0, -1, terminal, terminal);
  ++node_counter;
  terminal->refs += 2;
  unique_table->insert(n);
  kernel->node_count_changed(unique_table->size());
  var_nodes[id] = n;
  // The new variable is last in the order whatever the order of the others, because the indexes in
  // use are 0 to nb_vars - 1.
  index_of_id[id] = id;
  id_of_index[id] = id;
  nb_vars = id + 1;
  return n;
}

// Index -1 stands for the constant one, matching the index reported for the terminal. Any other
// index out of range gives the empty handle, not a constant.
bdd bddpp_manager::Bdd_var_by_index(long index) {
  if (index == -1) return Bdd_one();
  if (index < 0 || index >= nb_vars) {
    std::cerr << "calling bddpp_manager::Bdd_var_by_index() with index= " << index
              << " :out of range!" << std::endl;
    return bdd();
  }
  return bdd(this, 1, var_nodes[id_of_index[index]]);
}

// Takes the id, so the result does not depend on the order; here -1 is out of range and gives
// zero.
bdd bddpp_manager::Bdd_var_by_id(long id) {
  if (id < 0 || id >= nb_vars) {
    std::cerr << "calling bddpp_manager::Bdd_var_by_id() with id= " << id << " :out of range!"
              << std::endl;
    return Bdd_zero();
  }
  return bdd(this, 1, var_nodes[id]);
}

// An unknown name gives the constant zero without a message. Index_var_by_name gives -1 instead,
// which Bdd_var_by_index would turn into the constant one, so test it first.
bdd bddpp_manager::Bdd_var_by_name(const std::string& name) {
  auto known = name_table.find(name);
  if (known == name_table.end()) return Bdd_zero();
  return bdd(this, 1, var_nodes[known->second]);
}

long bddpp_manager::Index_var_by_name(const std::string& name) {
  auto known = name_table.find(name);
  if (known == name_table.end()) return -1;
  return index_of_id[known->second];
}

// The index is not checked: it must lie in 0 to nb_vars - 1.
std::string bddpp_manager::Name_var_by_index(long index) { return names[id_of_index[index]]; }

int bddpp_manager::Bdd_if_index(const bdd& f) {
  if (f.manager_ref() != this || f.node() == nullptr) {
    std::cerr << "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!"
              << std::endl;
    return -3;
  }
  return static_cast<int>(checked_index(this, f.node()));
}

// Gives the positive literal of the top variable, whatever the link of f. A constant has index -1
// and ends in the error branch, so callers test for constants first.
bdd bddpp_manager::Bdd_if(const bdd& f) {
  long index = -3;
  if (f.node() != nullptr) index = checked_index(this, f.node());
  if (index < 0 || index >= nb_vars) {
    std::cerr << std::endl
              << "calling bddpp_manager::Bdd_if() with bdd index= " << index << " :out of range!"
              << std::endl;
    return Bdd_zero();
  }
  return bdd(this, 1, var_nodes[id_of_index[index]]);
}

bdd bddpp_manager::Bdd_one() { return bdd(this, 1, terminal); }

bdd bddpp_manager::Bdd_zero() { return bdd(this, -1, terminal); }

// On entry link is the sign wanted on the function, on return the sign to use with the node
// returned. For !x, with then_link -1, else_link 1 and both children the terminal, link 1 becomes
// -1 and the node asked for is that of x.
bdd_node* bddpp_manager::Find_or_create_bdd_node(long index, int then_link, int else_link,
                                                 bdd_node* then_child, bdd_node* else_child,
                                                 int& link) {
  link *= then_link;
  if (index == -1) return terminal;
  if (index < 0) return nullptr;
  const long then_index = checked_index(this, then_child);
  const long else_index = checked_index(this, else_child);
  // Children must come strictly later in the order: for index 3, a child at 5 passes and one at 3
  // fails. A negative child index, as the terminal has, passes.
  const bool then_fails = index >= then_index && then_index >= 0;
  if (then_fails || (index >= else_index && else_index >= 0)) {
    std::cerr << "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():" << std::endl;
    std::cerr << "  index " << index << " is not less than ";
    if (then_fails)
      std::cerr << " its then node index (" << then_index << ")" << std::endl;
    else
      std::cerr << " its else node index (" << else_index << ")" << std::endl;
    bdd_internal::end_process();
  }
  // The node is built for then_link . F, so its then edge is plain and its
  // else link is relative to then_link.
  const edge result = bdd_internal::make_node(this, id_of_index[index],
                                              bdd_internal::make_edge(then_child, 1),
                                              bdd_internal::make_edge(else_child, then_link * else_link));
  // Only the node is returned, so a complement on the edge has to move into link.
  if (bdd_internal::is_complemented(result)) link = -link;
  return bdd_internal::node_of(result);
}

// Cached results may name a node that the table no longer holds.
void bddpp_manager::Map_integrate(bdd_node* n) {
  unique_table->insert_or_replace(n);
  kernel->clear_cache();
  kernel->node_count_changed(unique_table->size());
}

// Every node reachable from n is visited once; the result is the same as
// clearing along every path.
void bddpp_manager::Bdd_clear_marks(bdd_node* n) {
  if (n == nullptr) return;
  // Visits are told by stamp, since the marks being cleared may hold anything.
  const std::uint32_t stamp = kernel->next_visit_stamp();
  std::vector<bdd_node*> pending{n};
  while (!pending.empty()) {
    bdd_node* current = pending.back();
    pending.pop_back();
    current->mark = 0;
    const long index = checked_index(this, current);
    // The terminal has null children, so the walk must stop here.
    if (index < 0 || index >= nb_vars) continue;
    for (bdd_node* child : {current->then_node, current->else_node}) {
      std::uint32_t& seen = child->visit_stamp;
      if (seen == stamp) continue;
      // Stamped when pushed, not when popped, so a shared child enters the stack once.
      seen = stamp;
      pending.push_back(child);
    }
  }
}

// The terminal is outside the unique table and needs its own reset.
void bddpp_manager::Bdd_global_clear_marks() {
  terminal->mark = 0;
  unique_table->for_each_node([](bdd_node* n) { n->mark = 0; });
}

// Numbers unmarked nodes parent first, then side before else side, and returns the next free
// number. For a single variable from 0, its node gets 0, the terminal 1, and the result is 2.
long bddpp_manager::Bdd_incremental_id(bdd_node* n, long first) {
  if (n == nullptr) {
    std::cerr << "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!" << std::endl;
    return first;
  }
  if (n->mark != 0) return first;
  n->mark = 1;
  n->print_id = static_cast<std::int32_t>(first);
  if (n == terminal) return first + 1;
  return Bdd_incremental_id(n->else_node, Bdd_incremental_id(n->then_node, first + 1));
}

void bddpp_manager::Chars(char ch, int count, std::ostream& os) {
  for (int i = 0; i < count; ++i) os << ch;
}

void bddpp_manager::Print_bdd_structure(std::ostream& os, const bdd& f) {
  bdd_node* n = f.node();
  Bdd_clear_marks(n);
  Bdd_incremental_id(n, 0);
  // Numbering leaves every node marked, and the printer reads the same mark as "already printed".
  Bdd_clear_marks(n);
  if (f.link_type() == 1) {
    Print_bdd_structure_loc(os, 0, n);
    return;
  }
  os << "not(" << std::endl;
  Print_bdd_structure_loc(os, 5, n);
  os << "   )" << std::endl;
}

void bddpp_manager::Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* n) {
  auto write_tag = [&] {
    os << " (node: " << n->print_id << ",index: " << checked_index(this, n) << ")" << std::endl;
  };
  if (n->mark != 0) {
    Chars(' ', indent, os);
    os << "already found node: " << n->print_id << std::endl;
    return;
  }
  if (n == terminal) {
    Chars(' ', indent, os);
    os << "1";
    write_tag();
    return;
  }
  const std::string& name = names[n->var_id];
  // A plain variable is printed in full each time and never marked; so is the terminal.
  if (n->then_node == terminal && n->else_node == terminal && n->else_link_type == -1) {
    Chars(' ', indent, os);
    os << name;
    write_tag();
    return;
  }
  n->mark = 1;
  Chars(' ', indent, os);
  os << "if " << name;
  write_tag();
  Print_bdd_structure_loc(os, indent + 2, n->then_node);
  Chars(' ', indent, os);
  os << "else (not " << name << ")" << std::endl;
  if (n->else_link_type == 1) {
    Print_bdd_structure_loc(os, indent + 2, n->else_node);
    return;
  }
  // Only the else edge can be complemented, as then edges are kept plain.
  Chars(' ', indent + 2, os);
  os << "not(" << std::endl;
  Print_bdd_structure_loc(os, indent + 6, n->else_node);
  Chars(' ', indent + 2, os);
  os << "   )" << std::endl;
}

std::ostream& operator<<(std::ostream& os, const bdd& f) {
  os << "adr manager= " << static_cast<const void*>(f.manager_ref()) << ", link type ="
     << f.link_type() << ", adr node= " << static_cast<const void*>(f.node()) << ", ";
  if (f.node() != nullptr) os << "node signature: " << f.node()->signature();
  return os;
}
