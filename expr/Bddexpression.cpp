/*
 * Keeps a table of equations, at most one per BDD variable, together with the reverse relation
 * telling which equations use a variable. Building an equation on a forest computes its support
 * and registers it through learn_expression, which brings exp_table, defined, users and nb_level
 * into step. Copying bypasses registration: copy_from copies the sets directly and has assign_copy
 * fill the equations, translating their BDDs when the two managers differ. The tables are indexed
 * by variable, so update_bdd_vars has to run after the manager gains variables and before a new
 * index is used. Equations in the table or on the spare list belong to the forest.
 */
#include "expr/Bddexpression.h"

#include "expr/forest_exit.h"

#include <iostream>
#include <iterator>
#include <utility>

// ---- Bddexpression ----------------------------------------------------------

Bddexpression::Bddexpression(std::string name, Bddexpressionwood* wood, bdd var, bdd def,
                             long early_date, long late_date)
    : wood(wood),
      name(std::move(name)),
      Abstraction(1),
      W(1),
      EarlyDate(early_date),
      UserType(0) {
  if (wood == nullptr) return;
  Abstraction = 0;
  BddVar = var;
  BddExp = def;
  build_normal_dependances();
  // Needs dependances already built, because learn_expression enters this equation in the users
  // set of each variable found there.
  wood->learn_expression(this);
  // After registration, so that registration sees the previous late date.
  if (BddVar.node() == nullptr) return;
  long index = wood->manager->Bdd_if_index(BddVar);
  if (index >= 0 && index < wood->nb_bdd_vars) wood->late_dates[index] = late_date;
}

// Sets no member itself; assign_copy gives a value to every field, on fresh and recycled equations
// alike.
Bddexpression::Bddexpression(Bddexpressionwood* wood, Bddexpression& src) {
  assign_copy(wood, src);
}

void Bddexpression::assign_copy(Bddexpressionwood* destination, Bddexpression& src) {
  wood = destination;
  name = src.name;
  // A recycled equation still holds the handles of its previous use. Both are emptied here, so a
  // copy without forest or manager leaves at the return below detached, with Abstraction 1.
  BddVar = bdd();
  Abstraction = 1;
  ExpDef = src.ExpDef;
  BddExp = bdd();
  W = src.W;
  // Also serves as the first guess for internal_build_dependances, which keeps the set as it is
  // when the copied function has the same support.
  dependances = src.dependances;
  EarlyDate = src.EarlyDate;
  UserType = src.UserType;
  if (wood == nullptr || wood->manager == nullptr) return;
  Abstraction = src.Abstraction;
  bddpp_manager* to = wood->manager;
  bddpp_manager* from = src.wood != nullptr ? src.wood->manager : nullptr;
  // Within one manager a function is its own translation; skipping the
  // rebuild keeps the per-state working copy linear in the forest size.
  if (from == nullptr || from == to) {
    BddVar = src.BddVar;
    if (Abstraction != 1) BddExp = src.BddExp;
  } else {
    BddVar = Bdd_isomorphe(to, from, src.BddVar);
    if (Abstraction != 1) BddExp = Bdd_isomorphe(to, from, src.BddExp);
  }
  build_normal_dependances();
}

Bddexpression::~Bddexpression() = default;

void Bddexpression::setUserType(int type) { UserType = type; }

void Bddexpression::setLateDate(long date) {
  if (wood == nullptr) {
    std::cerr << "internal error in Bddexpression::setLateDate(): no wood found!" << std::endl;
    return;
  }
  if (BddVar.node() == nullptr) return;
  long index = wood->manager->Bdd_if_index(BddVar);
  if (index >= 0 && index < wood->nb_bdd_vars) wood->late_dates[index] = date;
}

// Refreshes only this equation's own set. The users sets of the forest are left alone, so after a
// change of BddExp on a registered equation they follow only once
// internal_global_build_dependances has run.
void Bddexpression::internal_build_dependances() {
  if (Abstraction != 0 || wood == nullptr || wood->manager == nullptr) return;
  // Most calls find the set unchanged; comparing costs no allocation.
  bddpp_manager* manager = wood->manager;
  if (manager->Depends_on_exactly(BddExp, dependances.data(), dependances.size())) return;
  // One scratch buffer per thread, kept between calls so that its storage is reused.
  static thread_local std::vector<long> support;
  manager->Indices_depend_on(BddExp, support);
  dependances.assign_sorted(support);
}

void Bddexpression::build_normal_dependances() {
  if (wood != nullptr) wood->update_bdd_vars();
  internal_build_dependances();
}

index_set Bddexpression::set_of_index_used_variables() {
  index_set used(dependances);
  if (wood != nullptr && wood->manager != nullptr && BddVar.node() != nullptr)
    used.insert(wood->manager->Bdd_if_index(BddVar));
  return used;
}

// ---- Bddexpressionwood: construction, copy, destruction ---------------------

Bddexpressionwood::Bddexpressionwood() : Bddexpressionwood(new bddpp_manager()) {}

// manager_shared 0 marks the manager as owned, so release_contents deletes m with the forest.
Bddexpressionwood::Bddexpressionwood(bddpp_manager* m)
    : manager_shared(0), manager(m), nb_bdd_vars(0), table_capacity(1), nb_level(0) {
  allocate_empty_tables();
}

void Bddexpressionwood::allocate_empty_tables() {
  nb_bdd_vars = static_cast<int>(manager->nb_vars);
  // A capacity of 0 means that the count cannot be covered. Slots from nb_bdd_vars up to the
  // capacity stay empty until update_bdd_vars takes them into use.
  long capacity = doubled_table_capacity(1, nb_bdd_vars, false);
  if (capacity == 0) forest_fatal_exit("in Bddexpression: Nb bdd vars reached!");
  table_capacity = static_cast<int>(capacity);
  exp_table.assign(table_capacity, nullptr);
  users.assign(table_capacity, index_set());
  late_dates.assign(table_capacity, 0);
}

Bddexpressionwood::Bddexpressionwood(Bddexpressionwood* src)
    : manager_shared(0), manager(nullptr), nb_bdd_vars(0), table_capacity(1), nb_level(0) {
  // The spare list of a new forest is empty, so the equations are all allocated here.
  copy_from(*src, spare_equations);
}

// The exploration assigns a working forest once per state: its equations,
// and those its simplification removed, are filled again rather than freed
// and allocated anew.
Bddexpressionwood& Bddexpressionwood::operator=(const Bddexpressionwood& src) {
  // Without this test a self-assignment would empty the table and could delete the manager before
  // copying from them.
  if (this == &src) return *this;
  // The table entries are nulled as they move to the spare list, so release_contents finds no
  // equation to delete and only lets go of the manager.
  for (Bddexpression*& e : exp_table) {
    if (e == nullptr) continue;
    spare_equations.push_back(e);
    e = nullptr;
  }
  release_contents();
  copy_from(src, spare_equations);
  return *this;
}

void Bddexpressionwood::copy_from(const Bddexpressionwood& src, std::vector<Bddexpression*>& spare) {
  nb_level = src.nb_level;
  manager_shared = src.manager_shared;
  // manager_shared is copied along with this choice: a sharing copy never deletes the manager,
  // while a copy of an owning forest owns the new one.
  manager = src.manager_shared == 1 ? src.manager : new bddpp_manager(src.manager);
  defined = src.defined;
  table_capacity = src.table_capacity;
  exp_table.assign(table_capacity, nullptr);
  late_dates.assign(table_capacity, 0);
  // The tables first cover what src covers; update_bdd_vars then reaches the
  // manager's count (the same unless src has not seen its newest variables).
  // A forest assigned again keeps the storage of its sets.
  nb_bdd_vars = src.nb_bdd_vars;
  users.resize(table_capacity);
  for (int i = 0; i < table_capacity; ++i) {
    if (i < nb_bdd_vars)
      users[i] = src.users[i];
    else
      users[i].clear();
  }
  for (int i = 0; i < nb_bdd_vars; ++i) late_dates[i] = src.late_dates[i];
  // learn_expression is not needed here, since defined, users and nb_level were already taken from
  // src.
  for (int i = 0; i < nb_bdd_vars; ++i) {
    if (src.exp_table[i] == nullptr) continue;
    if (spare.empty()) {
      exp_table[i] = new Bddexpression(this, *src.exp_table[i]);
      continue;
    }
    exp_table[i] = spare.back();
    spare.pop_back();
    exp_table[i]->assign_copy(this, *src.exp_table[i]);
  }
  update_bdd_vars();
}

// Leaves defined, users and the counts as they were, with a null manager; the forest must then be
// filled by copy_from or destroyed.
void Bddexpressionwood::release_contents() {
  for (Bddexpression*& e : exp_table) {
    delete e;
    e = nullptr;
  }
  if (manager_shared == 0) delete manager;
  manager = nullptr;
}

Bddexpressionwood::~Bddexpressionwood() {
  release_contents();
  for (Bddexpression* e : spare_equations) delete e;
}

// ---- Variables and registration ----------------------------------------------

bdd Bddexpressionwood::New_var_last(const std::string& name) {
  bdd literal = manager->New_var_last(name);
  update_bdd_vars();
  return literal;
}

// Tables only grow. With capacity 8, 5 covered variables and 7 in the manager, nothing is
// reallocated: slots 5 and 6 are cleared and the count becomes 7.
void Bddexpressionwood::update_bdd_vars() {
  int count = static_cast<int>(manager->nb_vars);
  if (count <= nb_bdd_vars) return;
  if (count > table_capacity) {
    long capacity = doubled_table_capacity(table_capacity, count, true);
    if (capacity == 0) forest_fatal_exit("in Bddexpressionwood: Nb bdd vars reached!");
    table_capacity = static_cast<int>(capacity);
    exp_table.resize(table_capacity, nullptr);
    users.resize(table_capacity);
    late_dates.resize(table_capacity, 0);
    // The internal variant is called because build_normal_dependances would enter this function
    // again while nb_bdd_vars still holds the old count.
    for (int i = 0; i < nb_bdd_vars; ++i)
      if (exp_table[i] != nullptr) exp_table[i]->internal_build_dependances();
  }
  for (int i = nb_bdd_vars; i < count; ++i) {
    exp_table[i] = nullptr;
    users[i].clear();
    late_dates[i] = 0;
  }
  nb_bdd_vars = count;
}

void Bddexpressionwood::add_user(long used, long user) {
  if (used >= 0 && used < nb_bdd_vars) users[used].insert(user);
}

void Bddexpressionwood::remove_user(long used, long user) {
  if (used >= 0 && used < nb_bdd_vars) users[used].erase(user);
}

// Takes ownership only on success. After one of the error messages e is in no table, and the
// forest will not delete it.
void Bddexpressionwood::learn_expression(Bddexpression* e) {
  const char* header = "INTERNAL ERROR in Bddexpressionwood::learn_expression():";
  if (e == nullptr) {
    std::cerr << header << std::endl << "no expression !!!" << std::endl << std::endl;
    return;
  }
  // The index is read through the equation's own manager but addresses this forest's tables, so
  // both managers must number the variable alike.
  bddpp_manager* own_manager =
      e->wood != nullptr && e->wood->manager != nullptr ? e->wood->manager : manager;
  long index = own_manager->Bdd_if_index(e->BddVar);
  if (index < 0) {
    std::cerr << header << std::endl << "no left member in expression" << std::endl << std::endl;
    return;
  }
  if (index >= manager->nb_vars) {
    std::cerr << header << std::endl
              << "bdd variable doesn't exist in Bdd manager" << std::endl
              << std::endl;
    return;
  }
  if (index >= nb_bdd_vars) update_bdd_vars();
  Bddexpression* previous = exp_table[index];
  // Registering the same equation twice must stop here, or the code below would delete the object
  // it is about to store.
  if (previous == e) return;
  if (previous != nullptr) {
    // Old uses are withdrawn before the new ones are added. If equation 3 used {1, 2} and now uses
    // {2, 5}, it leaves users[1] and users[2], then joins users[2] and users[5].
    for (long d : previous->dependances) remove_user(d, index);
    delete previous;
  } else {
    defined.insert(index);
  }
  exp_table[index] = e;
  for (long d : e->dependances) add_user(d, index);
  // A positive date makes nb_level non-zero, which compute_dates takes to mean that the dates are
  // already known.
  if (e->EarlyDate > nb_level) nb_level = static_cast<int>(e->EarlyDate);
  if (late_dates[index] > nb_level) nb_level = static_cast<int>(late_dates[index]);
}

int Bddexpressionwood::exp_number() { return static_cast<int>(defined.size()); }

// n is a position among the equations, not a variable index: with defined = {2, 5, 9}, exp(1) is
// the equation of variable 5.
Bddexpression* Bddexpressionwood::exp(int n) {
  if (n < 0 || n >= exp_number()) {
    std::cerr << "ERROR in Bddexpressionwood::exp(): " << n << " bad number ..." << std::endl;
    std::cerr << "possible: {";
    const char* separator = "";
    for (long index : defined) {
      std::cerr << separator << index;
      separator = ",";
    }
    std::cerr << "}" << std::endl;
    return nullptr;
  }
  // `defined` lists exactly the non-null entries of the table, in index order.
  return exp_table[*std::next(defined.begin(), n)];
}
