// Prime implicants of functions whose ternary tree is too large to walk.
//
// The ternary tree of a function has a node for every way of reaching a
// cofactor through then, else and common branches, so it can have about
// 2^n nodes even when the function has n primes (the OR of n negated
// literals has). Below, each distinct function met on those branches is
// handled once: the primes of f = x.T + !x.E are the primes of T.E, plus
// x.p for every prime p of T that does not imply E, plus !x.p for every
// prime p of E that does not imply T.

#include "bdd/internal/large_primes.h"

#include "bdd/internal/kernel.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace bdd_internal {

namespace {

struct cofactors {
  bdd top_literal;
  bdd then_part;
  bdd else_part;
  bdd common_part;
};

cofactors cofactors_of(bddpp_manager* m, const bdd& f) {
  cofactors parts{m->Bdd_if(f), m->Bdd_then(f), m->Bdd_else(f), bdd()};
  parts.common_part = m->Bdd_and(parts.then_part, parts.else_part);
  return parts;
}

// Counts the nodes of the ternary tree of f, giving up once the count
// passes the limit. Each distinct function is expanded once, so the walk
// itself stays within the limit.
class ternary_tree_counter {
 public:
  ternary_tree_counter(bddpp_manager* m, std::size_t limit) : m(m), limit(limit) {}

  std::size_t count(const bdd& f) {
    if (m->Bdd_is_tautology(f)) return 1;
    auto known = sizes.find(edge_of(f));
    if (known != sizes.end()) return known->second;
    if (sizes.size() > limit) return limit + 1;
    const cofactors parts = cofactors_of(m, f);
    std::size_t size = 1;
    for (const bdd* part : {&parts.then_part, &parts.else_part, &parts.common_part}) {
      size += count(*part);
      if (size > limit) {
        size = limit + 1;
        break;
      }
    }
    sizes.emplace(edge_of(f), size);
    return size;
  }

 private:
  bddpp_manager* m;
  std::size_t limit;
  std::unordered_map<edge, std::size_t> sizes;
};

class prime_finder {
 public:
  explicit prime_finder(bddpp_manager* m) : m(m) {}

  const std::vector<bdd>& primes_of(const bdd& f) {
    auto known = primes.find(edge_of(f));
    if (known != primes.end()) return known->second;
    std::vector<bdd> found;
    if (m->Bdd_is_one_tautologic(f)) {
      found.push_back(f);
    } else if (!m->Bdd_is_zero_tautologic(f)) {
      const cofactors parts = cofactors_of(m, f);
      add_extended(found, parts.top_literal, parts.then_part, parts.else_part);
      add_extended(found, m->Bdd_not(parts.top_literal), parts.else_part, parts.then_part);
      const std::vector<bdd>& common = primes_of(parts.common_part);
      found.insert(found.end(), common.begin(), common.end());
    }
    return primes.emplace(edge_of(f), std::move(found)).first->second;
  }

 private:
  // literal.p for each prime p of branch that needs the literal, that is,
  // does not also imply the other branch.
  void add_extended(std::vector<bdd>& found, const bdd& literal, const bdd& branch,
                    const bdd& other_branch) {
    const std::vector<bdd>& branch_primes = primes_of(branch);
    for (const bdd& prime : branch_primes)
      if (!m->Bdd_imply(prime, other_branch)) found.push_back(m->Bdd_and(literal, prime));
  }

  bddpp_manager* m;
  std::unordered_map<edge, std::vector<bdd>> primes;
};

}  // namespace

bool ternary_tree_within(bddpp_manager* m, const bdd& f, std::size_t limit) {
  return ternary_tree_counter(m, limit).count(f) <= limit;
}

std::list<bdd> primes_by_cofactors(bddpp_manager* m, const bdd& f) {
  prime_finder finder(m);
  const std::vector<bdd>& primes = finder.primes_of(f);
  return std::list<bdd>(primes.begin(), primes.end());
}

}  // namespace bdd_internal
