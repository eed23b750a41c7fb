// Dependencies, early and late dates, loop detection and the two sorts.

#include "expr/Bddexpression.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <utility>
#include <vector>

void Bddexpressionwood::internal_global_build_dependances() {
  for (int i = 0; i < nb_bdd_vars; ++i) users[i].clear();
  for (int e = 0; e < nb_bdd_vars; ++e) {
    Bddexpression* equation = exp_table[e];
    if (equation == nullptr) continue;
    equation->internal_build_dependances();
    for (long d : equation->dependances) add_user(d, e);
  }
}

namespace {

// Both propagations are depth-first walks that keep their own stack of
// frames, because a chain of equations makes them as deep as twice the
// variable count. `raise(at, date)` records a later date at `at` and says
// whether to go on from there; `next_of(at)` is the set of variables to go on
// to. Entries at or past `count` are not equations and are skipped.
template <typename Raise, typename NextOf>
void propagate_depth_first(long index, long date, long count, Raise raise, NextOf next_of) {
  struct frame {
    long date;
    index_set::const_iterator next, end;
  };
  if (!raise(index, date)) return;
  const index_set& first = next_of(index);
  std::vector<frame> stack{{date, first.begin(), first.end()}};
  while (!stack.empty()) {
    frame& top = stack.back();
    while (top.next != top.end && *top.next >= count) ++top.next;
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    long reached = *top.next++;
    long reached_date = top.date + 1;
    if (!raise(reached, reached_date)) continue;
    const index_set& next = next_of(reached);
    stack.push_back({reached_date, next.begin(), next.end()});
  }
}

}  // namespace

void Bddexpressionwood::early_propagation(long index, long date) {
  const long count = nb_bdd_vars;
  auto raise = [&](long at, long new_date) {
    if (at < 0 || at >= count) return false;
    Bddexpression* equation = exp_table[at];
    if (equation == nullptr || equation->EarlyDate >= new_date) return false;
    equation->EarlyDate = new_date;
    if (new_date + 1 > nb_level) nb_level = static_cast<int>(new_date + 1);
    return nb_level <= 2 * count;
  };
  auto users_of = [&](long at) -> const index_set& { return users[at]; };
  propagate_depth_first(index, date, count, raise, users_of);
}

void Bddexpressionwood::late_propagation(long index, long date) {
  const long count = nb_bdd_vars;
  auto raise = [&](long at, long new_date) {
    if (at < 0 || at >= count) return false;
    if (late_dates[at] != 0 && late_dates[at] >= new_date) return false;
    late_dates[at] = new_date;
    if (new_date + 1 > nb_level) nb_level = static_cast<int>(new_date + 1);
    return exp_table[at] != nullptr && nb_level <= 2 * count;
  };
  auto dependances_of = [&](long at) -> const index_set& { return exp_table[at]->dependances; };
  propagate_depth_first(index, date, count, raise, dependances_of);
}

// The dates in the order of compute_dates, one propagation after the other.
// Exact in every case, but a propagation may walk the same chain again for
// every variable it starts from; used only when the graph has a loop.
void Bddexpressionwood::propagate_dates_step_by_step() {
  const long count = nb_bdd_vars;
  for (long i = 0; i < count; ++i) {
    if (!users[i].empty()) {
      for (long user : users[i]) {
        if (user >= count) continue;
        long date = exp_table[i] == nullptr ? 1 : exp_table[i]->EarlyDate + 1;
        early_propagation(user, date);
      }
    } else if (exp_table[i] != nullptr) {
      if (exp_table[i]->EarlyDate + 1 > nb_level) nb_level = static_cast<int>(exp_table[i]->EarlyDate + 1);
    }
    Bddexpression* equation = exp_table[i];
    if (equation == nullptr) continue;
    index_set dependances(equation->dependances);
    for (long d : dependances) {
      if (d >= count) continue;
      long late = 0;
      if (equation->wood != nullptr && equation->BddVar.node() != nullptr) {
        long at = equation->wood->manager->Bdd_if_index(equation->BddVar);
        if (at >= 0 && at < count) late = late_dates[at];
      }
      late_propagation(d, late + 1);
    }
  }
}

// Without a loop the propagations reach a fixpoint that does not depend on
// their order: the longest-path dates. They are computed here in topological
// order, linear in the size of the graph. Returns false, changing nothing,
// when the graph has a loop or the dates would reach the cut-off of the
// propagations (2 x variable count), where only the step-by-step order gives
// the exact result.
bool Bddexpressionwood::dates_without_loop() {
  const long count = nb_bdd_vars;
  auto has_equation = [&](long i) { return i >= 0 && i < count && exp_table[i] != nullptr; };

  std::vector<long> early(count, 0);
  std::vector<char> early_raised(count, 0);
  std::vector<long> pending(count, 0);
  for (long i = 0; i < count; ++i) {
    if (has_equation(i)) early[i] = exp_table[i]->EarlyDate;
    for (long user : users[i])
      if (has_equation(user)) ++pending[user];
  }
  std::deque<long> ready;
  for (long i = 0; i < count; ++i)
    if (pending[i] == 0) ready.push_back(i);
  long done = 0;
  while (!ready.empty()) {
    long i = ready.front();
    ready.pop_front();
    ++done;
    long offered = has_equation(i) ? early[i] + 1 : 1;
    for (long user : users[i]) {
      if (!has_equation(user)) continue;
      if (offered > early[user]) {
        early[user] = offered;
        early_raised[user] = 1;
      }
      if (--pending[user] == 0) ready.push_back(user);
    }
  }
  if (done < count) return false;

  std::vector<long> late(count, 0);
  std::vector<char> late_raised(count, 0);
  std::fill(pending.begin(), pending.end(), 0);
  for (long e = 0; e < count; ++e) {
    if (!has_equation(e)) continue;
    for (long d : exp_table[e]->dependances)
      if (d < count) ++pending[d];
  }
  for (long i = 0; i < count; ++i)
    if (pending[i] == 0) ready.push_back(i);
  done = 0;
  while (!ready.empty()) {
    long e = ready.front();
    ready.pop_front();
    ++done;
    if (!has_equation(e)) continue;
    for (long d : exp_table[e]->dependances) {
      if (d >= count) continue;
      if (late[e] + 1 > late[d]) late[d] = late[e] + 1;
      late_raised[d] = 1;
      if (--pending[d] == 0) ready.push_back(d);
    }
  }
  if (done < count) return false;

  long level = 0;
  for (long i = 0; i < count; ++i) {
    if (early_raised[i]) level = std::max(level, early[i] + 1);
    if (has_equation(i) && users[i].empty()) level = std::max(level, early[i] + 1);
    if (late_raised[i]) level = std::max(level, late[i] + 1);
  }
  if (level > 2 * count) return false;

  for (long i = 0; i < count; ++i) {
    if (has_equation(i)) exp_table[i]->EarlyDate = early[i];
    late_dates[i] = late[i];
  }
  nb_level = static_cast<int>(level);
  return true;
}

int Bddexpressionwood::compute_dates() {
  update_bdd_vars();
  if (nb_level != 0 || nb_bdd_vars == 0) return nb_level;
  for (int i = 0; i < nb_bdd_vars; ++i) late_dates[i] = 0;
  for (int i = 0; i < nb_bdd_vars; ++i)
    for (long user : users[i])
      if (user >= nb_bdd_vars)
        std::cerr << "ERREUR dans compute_date(): nombre de variables trop grand :" << user
                  << ">= " << nb_bdd_vars << std::endl;
  if (!dates_without_loop()) propagate_dates_step_by_step();
  return nb_level;
}

std::list<long> Bddexpressionwood::loop_detection() {
  if (nb_level == 0) compute_dates();
  std::list<long> on_loop;
  if (nb_level <= nb_bdd_vars) return on_loop;
  for (long i = 0; i < nb_bdd_vars; ++i) {
    Bddexpression* equation = exp_table[i];
    if (equation == nullptr) continue;
    if (equation->EarlyDate > nb_bdd_vars || late_dates[i] > nb_bdd_vars) on_loop.push_back(i);
  }
  return on_loop;
}

std::list<long> Bddexpressionwood::earliest_sort() const {
  std::vector<std::pair<long, long>> dated;
  for (long i = 0; i < nb_bdd_vars; ++i) {
    const Bddexpression* equation = exp_table[i];
    if (equation == nullptr) continue;
    if (equation->EarlyDate >= 0 && equation->EarlyDate <= nb_level)
      dated.emplace_back(equation->EarlyDate, i);
  }
  std::sort(dated.begin(), dated.end());
  std::list<long> order;
  for (const auto& entry : dated) order.push_back(entry.second);
  return order;
}

std::list<long> Bddexpressionwood::latest_sort() const {
  std::vector<std::pair<long, long>> dated;
  for (long i = 0; i < nb_bdd_vars; ++i) {
    if (exp_table[i] == nullptr) continue;
    if (late_dates[i] >= 0 && late_dates[i] <= nb_level) dated.emplace_back(-late_dates[i], i);
  }
  std::sort(dated.begin(), dated.end());
  std::list<long> order;
  for (const auto& entry : dated) order.push_back(entry.second);
  return order;
}
