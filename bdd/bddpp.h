#ifndef NETFOLD_BDD_BDDPP_H
#define NETFOLD_BDD_BDDPP_H

// Reduced ordered binary decision diagrams with complement edges, held in a
// manager that owns named variables and a canonical node store.

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class bddpp_manager;
class bdd_node;
class bdd_unique_table;
class bdd_kernel_state;

/// Ids of the variables of a sub-graph, ascending and without repetition.
/// Support sets are interned by their manager: equal sets share one array.
struct bdd_support {
  long size = 0;             ///< number of ids
  const long* ids = nullptr; ///< the ids, ascending

  const long* begin() const { return ids; }
  const long* end() const { return ids + size; }
  bool empty() const { return size == 0; }
  /// 1 when `id` is in the set, else 0.
  int count(long id) const;
};

/// Value handle on a Boolean function: (manager, link type, node). The link
/// type is +1 for the node's function, -1 for its complement, 0 only in the
/// empty handle. Equal handles of one manager denote equal functions.
/// The handle is three words and trivially cheap to copy.
class bdd {
 public:
  /// The empty handle {null, 0, null}.
  bdd() = default;
  /// The handle {m, link, n}.
  bdd(bddpp_manager* m, int link, bdd_node* n) : manager(m), link(link), node_(n) {}

  /// Owning manager; null in the empty handle.
  bddpp_manager* manager_ref() const { return manager; }
  /// +1 (the node's function), -1 (its complement) or 0 (empty handle).
  int link_type() const { return link; }
  /// Node of the handle; null in the empty handle.
  bdd_node* node() const { return node_; }

  /// Function equality within one manager: manager, link type and node equal.
  bool operator==(const bdd& other) const {
    return manager == other.manager && link == other.link && node_ == other.node_;
  }
  /// Negation of operator==.
  bool operator!=(const bdd& other) const { return !(*this == other); }

 private:
  bddpp_manager* manager = nullptr;
  int link = 0;
  bdd_node* node_ = nullptr;
};

/// The handle line: "adr manager= <address>, link type =<link>, adr node=
/// <address>, " then "node signature: <signature>" when the node is not null.
/// No line end.
std::ostream& operator<<(std::ostream& os, const bdd& f);

/// A handle as one word, for the memos keyed by function: its node's
/// address, whose alignment leaves the low bit to mark a complemented
/// link; 0 only for the empty handle.
inline std::uintptr_t word_of(const bdd& f) {
  return reinterpret_cast<std::uintptr_t>(f.node()) | (f.link_type() < 0 ? 1 : 0);
}
/// The handle of `manager` whose word is `word`.
inline bdd handle_of_word(bddpp_manager* manager, std::uintptr_t word) {
  return bdd(manager, (word & 1) != 0 ? -1 : 1, reinterpret_cast<bdd_node*>(word & ~std::uintptr_t(1)));
}

/// Writes f as its disjoint path cover with " + ", " . " and "!" before
/// negated names, through the manager of f.
void Print_debug_bdd(std::ostream& os, const bdd& f);

/// The function f of manager `from` rebuilt in manager `to`, variable for
/// variable by index, with f's link type.
bdd Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd f);
/// Node-level form of the transfer: the node of `to` that has the structure
/// of n in `from`.
bdd_node* Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd_node* n);

/// The 64-bit signature printed by the handle line: v itself for v = -1 or
/// -3, else link bit 0, else child's global_id in bits 1-20, then child's
/// global_id in bits 21-40 and v in bits 41-63.
std::int64_t bdd_node_signature(long v, int link, bdd_node* then_child, bdd_node* else_child);

/// One node: F(n) = x ? F(then_node) : else_link_type . F(else_node), x being
/// the variable var_id; the terminal (var_id -1) denotes one. Nodes belong to
/// their manager, live as long as it does and are never modified after
/// creation except for the scratch fields mark, print_id and visit_stamp,
/// and the flag support_kept.
/// The fields are as narrow as their values allow, the fields that lookups
/// compare first: a large state holds tens of millions of nodes.
class bdd_node {
 public:
  /// A node with the given fields, mark, print_id and visit_stamp 0. Only
  /// the manager makes nodes.
  bdd_node(bddpp_manager* m, long global_id, long var_id, int refs, int else_link,
           bdd_node* then_child, bdd_node* else_child);

  /// bdd_node_signature of the node; -1 for the terminal. The children keep
  /// their global_id while the node lives, so it never changes.
  std::int64_t signature() const;

  bdd_node* then_node;        ///< child when the variable is 1; plain edge
  bdd_node* else_node;        ///< child when the variable is 0, through else_link_type
  std::int32_t var_id;        ///< id of the tested variable; -1 for the terminal
  std::int8_t else_link_type; ///< +1 or -1
  std::int8_t mark;           ///< 0/1 visited flag of the traversals that use it
  /// True once the manager keeps the node's support (read it through
  /// bddpp_manager::set_of_id_depend_on): it spares the asking of the others.
  bool support_kept;
  int refs;                   ///< parent edges pointing here (handles are not counted)
  /// Scratch of the manager's walks: the stamp of the last walk that reached
  /// the node, so that a walk's visited set costs no table of its own.
  std::uint32_t visit_stamp;
  /// Creation number in the manager; the terminal is 1. A manager refuses
  /// to make a node past the largest 32-bit number.
  std::int32_t global_id;
  std::int32_t print_id;      ///< scratch number written by Bdd_incremental_id
  bddpp_manager* manager;     ///< owning manager
};

class Tdd;

/// Owner of the variables and of every node. Variables are only appended at
/// the end of the order, so a variable's index equals its id.
class bddpp_manager {
 public:
  /// An empty manager: no variable, capacity 16, a new terminal.
  bddpp_manager();
  /// A manager with the variables (names, ids, indices) of `other` and their
  /// variable nodes only; functions are carried over with Bdd_isomorphe.
  explicit bddpp_manager(bddpp_manager* other);
  /// Frees every node; handles into the manager must not be used afterwards.
  ~bddpp_manager();
  bddpp_manager(const bddpp_manager&) = delete;
  bddpp_manager& operator=(const bddpp_manager&) = delete;

  // ---- Variables ---------------------------------------------------------

  /// Positive literal of the variable `name`, created last in the order when
  /// the name is new.
  bdd New_var_last(const std::string& name);
  /// As New_var_last, returning the variable's node.
  bdd_node* New_node_var_last(const std::string& name);
  /// Positive literal of the variable at `index`; -1 gives one; any other
  /// index out of range prints a message and gives the empty handle.
  bdd Bdd_var_by_index(long index);
  /// Positive literal of variable `id`; out of range: message and zero.
  bdd Bdd_var_by_id(long id);
  /// Positive literal of the named variable; zero, silently, when unknown.
  bdd Bdd_var_by_name(const std::string& name);
  /// Index of the named variable; -1 when unknown.
  long Index_var_by_name(const std::string& name);
  /// Name of the variable at `index` (0 <= index < nb_vars).
  std::string Name_var_by_index(long index);
  /// Index of f's top variable; -1 for a constant; -3 (after a message for a
  /// handle of another manager or an empty handle) when there is none.
  int Bdd_if_index(const bdd& f);
  /// Positive literal of f's top variable; message and zero for a constant.
  bdd Bdd_if(const bdd& f);
  /// The constant one.
  bdd Bdd_one();
  /// The constant zero.
  bdd Bdd_zero();

  // ---- Node store --------------------------------------------------------

  /// The canonical node of "variable at index ? then_link.F(then_child) :
  /// else_link.F(else_child)"; multiplies `link` by then_link, the caller
  /// then uses `link` as the link type of the result. Ends the process when
  /// a child does not lie below `index`.
  bdd_node* Find_or_create_bdd_node(long index, int then_link, int else_link,
                                    bdd_node* then_child, bdd_node* else_child, int& link);
  /// Enters n in the unique table, replacing a node of the same identity.
  void Map_integrate(bdd_node* n);

  // ---- Marks and debugging dumps -------------------------------------------

  /// Clears the mark of every node on every path below n.
  void Bdd_clear_marks(bdd_node* n);
  /// Clears the mark of the terminal and of every node of the unique table.
  void Bdd_global_clear_marks();
  /// Numbers the unmarked nodes below n in depth-first preorder, then child
  /// first, from `first`; marks them and returns the next free number.
  long Bdd_incremental_id(bdd_node* n, long first);
  /// The indented decision structure of f, each shared inner node once.
  void Print_bdd_structure(std::ostream& os, const bdd& f);
  /// The structure of n at `indent` blanks (numbers from Bdd_incremental_id).
  void Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* n);
  /// Writes ch `count` times (nothing when count <= 0).
  void Chars(char ch, int count, std::ostream& os);

  // ---- Negation, cofactors, binary operators ---------------------------------

  /// Complement of f; creates no node.
  bdd Bdd_not(const bdd& f);
  /// Cofactor of f for its top variable at 1 (one for a constant).
  bdd Bdd_then(const bdd& f);
  /// Cofactor of f for its top variable at 0 (one for a constant).
  bdd Bdd_else(const bdd& f);
  /// f AND g.
  bdd Bdd_and(const bdd& f, const bdd& g);
  /// Node-level AND of (a, x) and (b, y); the result's link type goes to out.
  bdd_node* Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& out);
  /// f OR g.
  bdd Bdd_or(const bdd& f, const bdd& g);
  /// Node-level OR of (a, x) and (b, y); the result's link type goes to out.
  bdd_node* Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& out);
  /// f XOR g.
  bdd Bdd_xor(const bdd& f, const bdd& g);
  /// NOT (f XOR g).
  bdd Bdd_xnor(const bdd& f, const bdd& g);
  /// f.g + !f.h.
  bdd Bdd_ite(const bdd& f, const bdd& g, const bdd& h);
  /// Bdd_ite with f = link . (variable at index); index -1 takes a constant.
  bdd Bdd_ite(int link, long index, const bdd& g, const bdd& h);

  // ---- Tests (1 true, 0 false) -----------------------------------------------

  /// 1 when f and g are the same function.
  int Bdd_equiv(const bdd& f, const bdd& g);
  /// 1 when f implies g.
  int Bdd_imply(const bdd& f, const bdd& g);
  /// 1 when f AND g is zero.
  int Bdds_excl(const bdd& f, const bdd& g);
  /// 1 when f is the constant one.
  int Bdd_is_one_tautologic(const bdd& f);
  /// 1 when f is the constant zero.
  int Bdd_is_zero_tautologic(const bdd& f);
  /// 1 when f is the constant v (v = 0 asks for zero, any other v for one).
  int Bdd_is_tautology(const bdd& f, int v);
  /// 1 when f is a constant.
  int Bdd_is_tautology(const bdd& f);
  /// 1 when f is a positive literal.
  int Bdd_is_var(const bdd& f);
  /// 1 when f is a negative literal.
  int Bdd_is_negvar(const bdd& f);
  /// 1 when f is a product of literals; both constants count as cubes.
  int Bdd_is_cube(const bdd& f);
  /// 1 when the variable of g's node (normally a literal) is in f's support.
  int Bdd_depends_on(const bdd& f, const bdd& g);
  /// Node form of Bdd_depends_on; both nodes must belong to this manager.
  int Bdd_node_depends_on(bdd_node* x, bdd_node* y);
  /// 1 when f depends on the variable at index; 0 for an index out of range.
  int Variable_awaited(const bdd& f, long index);
  /// 1 when the supports of f and g intersect.
  int exists_common_variables(const bdd& f, const bdd& g);

  // ---- Variable sets ---------------------------------------------------------

  /// Ids of the variables f depends on.
  std::set<long> set_of_id_depend_on(const bdd& f);
  /// Indices of the variables f depends on.
  std::set<long> set_of_index_depend_on(const bdd& f);
  /// True when `indices` is set_of_index_depend_on(f); false, silently, for
  /// a handle of another manager.
  bool Depends_on_exactly(const bdd& f, const std::set<long>& indices);
  /// Depends_on_exactly for the `count` increasing indices at `indices`.
  bool Depends_on_exactly(const bdd& f, const long* indices, std::size_t count);
  /// `indices` := set_of_index_depend_on(f) in increasing order, reusing the
  /// vector's storage; empty (after the same warning) for a bad handle.
  void Indices_depend_on(const bdd& f, std::vector<long>& indices);
  /// out[i] = 1 when f depends on the variable at index i, else 0, for the
  /// nb_vars entries of out.
  void Present_variables(const bdd& f, int* out);

  // ---- Quantification and cofactoring ------------------------------------------

  /// f with the variable of the literal v quantified existentially; f itself
  /// when v is not a literal or f does not depend on it.
  bdd Bdd_exist(const bdd& f, const bdd& v);
  /// f with every variable of index >= n quantified existentially.
  bdd Bdd_keep_first_variables(const bdd& f, long n);
  /// f cofactored by the literals of the cube c.
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c);
  /// (a, x) cofactored by a literal vector (1 true, 2 free, other false).
  bdd_node* Bdd_cube_reduce(int a, bdd_node* x, int* lits, int& out);
  /// (a, x) cofactored by the literals of the cube (b, c).
  bdd_node* Bdd_cube_reduce(int a, bdd_node* x, int b, bdd_node* c, int& out);
  /// f cofactored by the entries of lits (1 true, 2 free, other false) of
  /// the variables f depends on, lits holding one entry per index: the same
  /// function as the vector form of Bdd_cube_reduce, at a cost that follows
  /// f and not the variable count.
  bdd Bdd_cofactor_on_support(const bdd& f, const int* lits);
  /// f restricted by g: the AND, over the disjoint cubes peeled off g by
  /// Bdd_satisfy, of f cofactored by each cube.
  bdd Bdd_reduce(const bdd& f, const bdd& g);

  // ---- Cubes and literal vectors -----------------------------------------------

  /// The cube of the path of f that takes the then branch whenever it is not
  /// zero (f must not be zero).
  bdd Bdd_satisfy(const bdd& f);
  /// Writes into lits the path of Bdd_satisfy below (a, n); 1 when found.
  int Bdd_OneSat(bdd_node* n, int a, int* lits);
  /// Product of x_i for lits[i] = 1 and !x_i for lits[i] = 0, over nb_vars
  /// entries; other values contribute nothing.
  bdd Literals_to_bdd(int* lits);
  /// Fills nb_vars entries of lits with the literal vector of the cube f (2
  /// for the variables it does not mention); ends the process for one.
  void Bdd_to_literals(const bdd& f, int* lits);
  /// The indexes of the variables of the cube f, in increasing order (none
  /// for a constant); unlike Bdd_to_literals, no vector of nb_vars entries,
  /// and unlike a support query, nothing kept by the manager.
  std::vector<long> Bdd_cube_variables(const bdd& f);
  /// Node form of Bdd_to_literals for (a, n).
  void Bdd_node_to_literals(int a, bdd_node* n, int* lits);
  /// 1 when f is true for every completion of the partial assignment lits,
  /// 0 when false for every completion, 2 otherwise.
  int Bdd_eval_for_literal(const bdd& f, int* lits);

  // ---- Covers and implicants -----------------------------------------------------

  /// Cover of f in printing order: type 1 expanded and irredundant, 2 primes,
  /// 3 the four-variable table, any other value disjoint paths.
  void Bdd_sop(const bdd& f, std::list<bdd>& cover, int type);
  /// Disjoint path cover.
  void Bdd_sop_0(const bdd& f, std::list<bdd>& cover);
  /// Expanded irredundant cover.
  void Bdd_sop_1(const bdd& f, std::list<bdd>& cover);
  /// Prime cover.
  void Bdd_sop_2(const bdd& f, std::list<bdd>& cover);
  /// Fixed covers of special functions of the first four variables, else
  /// the prime cover.
  void Bdd_sop_2plus(const bdd& f, std::list<bdd>& cover);
  /// The Minato-Morreale irredundant cover of f: no product can be dropped
  /// and no literal removed from one. Empty for zero, [one] for one.
  void Bdd_irredundant_cover(const bdd& f, std::list<bdd>& cover);
  /// The prime implicants of f ([f] for a constant).
  void Bdd_prime_implicants(const bdd& f, std::list<bdd>& primes);
  /// The primes of f split into essential ones and the others, in prime order.
  void Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential, std::list<bdd>& others);
  /// One implicant of f, built greedily from the top variable down.
  bdd Bdd_one_implicant(const bdd& f);

  // ---- Sums of products as text ----------------------------------------------------

  /// The literals of cube in increasing index order, "0" for zero, "1" for one.
  std::string Print_product_to_String_pref_suff(const char* and_sep, const char* not_before,
                                                const char* not_after, const bdd& cube,
                                                const char* pref, const char* suff);
  /// Print_product_to_String_pref_suff with empty pref and suff.
  std::string Print_product_to_String(const char* and_sep, const char* not_before,
                                      const char* not_after, const bdd& cube);
  /// The cover of f of the given type as text; "0" for an empty cover.
  std::string Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep,
                                            const char* not_before, const char* not_after,
                                            const bdd& f, const char* pref, const char* suff,
                                            int type);
  /// Print_sop_to_String_pref_suff with empty pref and suff.
  std::string Print_sop_to_String(const char* or_sep, const char* and_sep,
                                  const char* not_before, const char* not_after, const bdd& f,
                                  int type);
  /// Writes Print_sop_to_String to os, without line end.
  void Print_sop(const char* or_sep, const char* and_sep, const char* not_before,
                 const char* not_after, std::ostream& os, const bdd& f, int type);

  // ---- Data --------------------------------------------------------------------------

  long nb_vars;                          ///< number of variables
  long capacity;                         ///< allocated length of the four tables below
  long node_counter;                     ///< next global_id
  std::vector<std::string> names;        ///< name by id
  std::vector<bdd_node*> var_nodes;      ///< positive literal's node by id
  std::vector<long> index_of_id;         ///< id -> index
  std::vector<long> id_of_index;         ///< index -> id
  bdd_unique_table* unique_table;        ///< every node but the terminal
  std::map<std::string, long> name_table;  ///< name -> id
  bdd_node* terminal;                    ///< the constant node

  /// Node store, operation cache and support sets (internal).
  bdd_kernel_state* kernel;
};

/// Ternary decision tree of a function: a constant is a leaf labelled by
/// itself; otherwise the label is the top variable's positive literal and the
/// children are the trees of the two cofactors and of their AND.
class Tdd {
 public:
  /// The tree of f; a leaf with an empty label when m is null.
  Tdd(bddpp_manager* m, bdd f);
  /// Deletes the three subtrees.
  ~Tdd();
  Tdd(const Tdd&) = delete;
  Tdd& operator=(const Tdd&) = delete;

  /// Adds the implicants reached from this tree under the cube `cube` to
  /// `found`, an implicant replacing the first one it contains.
  void Bdd_implicants_loc(const bdd& cube, std::list<bdd>& found);
  /// The prime implicants of the tree's function, in collection order.
  void Bdd_prime_implicants(std::list<bdd>& primes);

  bddpp_manager* manager;     ///< manager of the function
  bdd label;                  ///< the constant, or the top variable's literal
  Tdd* then_tree = nullptr;   ///< tree of the then cofactor
  Tdd* else_tree = nullptr;   ///< tree of the else cofactor
  Tdd* common_tree = nullptr; ///< tree of the AND of the two cofactors
};

#endif
