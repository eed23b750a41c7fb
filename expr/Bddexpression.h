#ifndef NETFOLD_EXPR_BDDEXPRESSION_H
#define NETFOLD_EXPR_BDDEXPRESSION_H

// The expression forest: the named combinational equations of a circuit,
// indexed by the BDD variable they define, with the set of equations that use
// each variable, early and late dates, loop detection and simplification
// under a condition.

#include "bdd/bddpp.h"
#include "expr/index_set.h"

#include <list>
#include <set>
#include <string>
#include <vector>

class Bddexpressionwood;

/// One equation: the variable `BddVar` is defined by the function `BddExp`.
class Bddexpression {
 public:
  /// An equation of `wood` defining `var` as `def`; it registers itself with
  /// the forest, which owns it from then on. Without a forest the equation is
  /// detached (Abstraction 1, empty handles) and registers nowhere.
  Bddexpression(std::string name, Bddexpressionwood* wood, bdd var, bdd def, long early_date,
                long late_date);
  /// Copy of `src` into `wood`, its BDDs carried over to wood's manager. The
  /// copy is not registered: the forest copy stores it itself.
  Bddexpression(Bddexpressionwood* wood, Bddexpression& src);
  /// Leaves the forest untouched.
  ~Bddexpression();
  Bddexpression(const Bddexpression&) = delete;
  Bddexpression& operator=(const Bddexpression&) = delete;

  /// Becomes what the copy constructor would make of `src` in `wood`,
  /// keeping the storage of its strings and set.
  void assign_copy(Bddexpressionwood* wood, Bddexpression& src);
  /// Sets the tag read by the simplifications' keep lists.
  void setUserType(int type);
  /// Writes the late date of the defined variable into the forest.
  void setLateDate(long date);
  /// `dependances` := indices of the support of BddExp (unless Abstraction 1).
  void internal_build_dependances();
  /// Brings the forest's tables up to date, then internal_build_dependances.
  void build_normal_dependances();
  /// `dependances` plus the index of the defined variable.
  index_set set_of_index_used_variables();

  Bddexpressionwood* wood;       ///< owning forest; null when detached
  std::string name;              ///< name of the defined signal
  bdd BddVar;                    ///< positive literal of the defined variable
  int Abstraction;               ///< 1: no usable right member, skipped by simplifications
  std::string ExpDef;            ///< textual right member (unused here, empty)
  bdd BddExp;                    ///< the right member
  long W;                        ///< carried along by copies, read by nobody here
  index_set dependances;         ///< indices of the variables BddExp depends on
  long EarlyDate;                ///< distance from the variables without equation
  int UserType;                  ///< tag; equations whose tag is kept are never removed
};

/// The forest: at most one equation per variable of one manager.
class Bddexpressionwood {
 public:
  /// An empty forest on a new manager of its own.
  Bddexpressionwood();
  /// An empty forest on `m`, which it takes over.
  explicit Bddexpressionwood(bddpp_manager* m);
  /// Copy of `src`: shares src's manager when src's manager_shared is 1,
  /// otherwise works on a copy of the manager's variables.
  explicit Bddexpressionwood(Bddexpressionwood* src);
  /// Replaces this forest by a copy of `src` (same rules as the copy
  /// constructor).
  Bddexpressionwood& operator=(const Bddexpressionwood& src);
  Bddexpressionwood(const Bddexpressionwood&) = delete;
  /// Deletes the equations, and the manager unless it is shared.
  ~Bddexpressionwood();

  /// Positive literal of the variable `name` (created when new).
  bdd New_var_last(const std::string& name);
  /// Grows the tables to the manager's current variable count.
  void update_bdd_vars();
  /// Registers `e` under the index of its left member, replacing (and
  /// deleting) an equation already registered there.
  void learn_expression(Bddexpression* e);
  /// Number of equations.
  int exp_number();
  /// The n-th equation by increasing variable index; null (after a message)
  /// when there is none, a negative n included.
  Bddexpression* exp(int n);
  /// Number of variables the tables cover.
  int Nb_bdd_vars() const { return nb_bdd_vars; }
  /// The expression table: entry i is the equation defining variable i.
  Bddexpression** Exp_table() { return exp_table.data(); }
  /// One more than the highest date; 0 while dates are not computed.
  int Nb_level() const { return nb_level; }

  // ---- Dependencies, dates and loops ---------------------------------------

  /// Rebuilds every equation's dependances and every users set.
  void internal_global_build_dependances();
  /// Computes early and late dates once; returns Nb_level.
  int compute_dates();
  /// Raises the early date of the equation at index to date and propagates.
  void early_propagation(long index, long date);
  /// Raises the late date of variable index to date and propagates.
  void late_propagation(long index, long date);
  /// Indices of the equations on or behind a combinational loop.
  std::list<long> loop_detection();
  /// Equation indices by increasing early date, ties by index.
  std::list<long> earliest_sort() const;
  /// Equation indices by decreasing late date, ties by index.
  std::list<long> latest_sort() const;

  // ---- Simplification --------------------------------------------------------

  /// reduce_expressions(c, keep) with an empty keep list.
  void reduce_expressions(bdd c);
  /// Simplifies every right member under c, then propagates constants.
  void reduce_expressions(bdd c, std::list<int>& keep);
  /// constants_propagation(keep) with an empty keep list.
  void constants_propagation();
  /// Substitutes constant equations into their users and removes them,
  /// except those whose UserType is in keep.
  void constants_propagation(std::list<int>& keep);
  /// constants_propagation(), then 1 when every remaining right member is a
  /// constant.
  int global_tautology();
  /// 1 when every remaining right member is a constant: global_tautology()
  /// right after a constants_propagation(), which would find nothing left
  /// to substitute.
  int all_constant() const;

  // ---- Data -------------------------------------------------------------------

  int manager_shared;                   ///< 1: the manager belongs to another forest
  bddpp_manager* manager;               ///< manager whose variables index the tables
  index_set defined;                    ///< indices that have an equation
  int nb_bdd_vars;                      ///< variables covered by the tables
  int table_capacity;                   ///< length of the tables: a power of two
  std::vector<Bddexpression*> exp_table;  ///< equation by defined variable index
  std::vector<index_set> users;         ///< indices of the equations using variable i
  std::vector<long> late_dates;         ///< late date by variable index
  int nb_level;                         ///< one more than the highest date; 0: not computed

 private:
  void allocate_empty_tables();
  /// Copies src; the equations of `spare` are taken over and filled again
  /// before any new one is allocated, the rest stay in `spare`.
  void copy_from(const Bddexpressionwood& src, std::vector<Bddexpression*>& spare);
  void release_contents();
  // Equations removed by a simplification, kept for the next copy to fill.
  std::vector<Bddexpression*> spare_equations;
  void add_user(long used, long user);
  void remove_user(long used, long user);
  bool dates_without_loop();
  void propagate_dates_step_by_step();
};

/// f cofactored by the literal vector `lits` (1 true, 2 free, any other
/// value false), one entry per variable index of f's manager: the same
/// function as Bdd_reduce(f, cube of lits), at a cost that follows f and not
/// the variable count.
bdd Bdd_cofactor_by_literals(const bdd& f, int* lits);

/// The literals of the cube c as (index, value) pairs by increasing index;
/// empty for a constant.
std::vector<std::pair<long, int>> cube_literal_list(const bdd& c);

#endif
