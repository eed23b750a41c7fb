/*
 * Writes a function as a list of products whose OR is that function, and finds its prime and
 * essential implicants. The strategies behind Bdd_sop build on each other: the table lookup falls
 * back on a choice among the primes, that choice competes with a cover of expanded products, and
 * the expansion starts from the paths that the plainest strategy peels off. Primes come from a
 * ternary tree while it is small and from a cofactor recursion otherwise, and the same size test
 * decides whether the expanded cover is tried at all. The lists that receive covers and primes are
 * overwritten; only the recursive walk of the ternary tree adds to the list it is given.
 */
#include "bdd/bddpp.h"

#include "bdd/irredundant_covers.h"
#include "bdd/internal/cube_expansion.h"
#include "bdd/internal/kernel.h"
#include "bdd/internal/large_primes.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void bad_handle_error(const char* operation, const bdd& f) {
  std::cerr << "ERROR in bddpp_manager::" << operation << "():" << std::endl;
  std::cerr << "   bdd : " << f << ", is not allocated or associated with a bad BDD manager..."
            << std::endl;
  bdd_internal::end_process();
}

// Past this many nodes the ternary tree is not walked: its leaves are
// visited one by one, each compared with the implicants found so far.
constexpr std::size_t largest_walked_ternary_tree = 1 << 12;

bool ternary_tree_is_small(bddpp_manager* m, const bdd& f) {
  return bdd_internal::ternary_tree_within(m, f, largest_walked_ternary_tree);
}

// The null test must stay ahead of the last comparison, which reads through the node.
bool belongs_to(bddpp_manager* m, const bdd& f) {
  return f.manager_ref() == m && f.node() != nullptr && f.node()->manager == m;
}

// tails[i] is the OR of items[i], items[i + 1], ...; tails[size] is zero.
std::vector<bdd> tail_disjunctions(bddpp_manager* m, const std::vector<bdd>& items) {
  // The extra zero at the end lets callers ask for tails[i + 1] even when i is the last item.
  std::vector<bdd> tails(items.size() + 1, m->Bdd_zero());
  for (std::size_t i = items.size(); i-- > 0;) tails[i] = m->Bdd_or(items[i], tails[i + 1]);
  return tails;
}

// The primes of f: from the ternary tree when it is small, from the
// cofactor recursion otherwise.
std::list<bdd> prime_list(bddpp_manager* m, const bdd& f, bool tree_is_small) {
  // A constant is its own single entry, so zero yields a list holding zero here, while the tree
  // walk below would yield an empty one.
  if (m->Bdd_is_tautology(f)) return {f};
  if (!tree_is_small) return bdd_internal::primes_by_cofactors(m, f);
  std::list<bdd> primes;
  Tdd tree(m, f);
  tree.Bdd_prime_implicants(primes);
  return primes;
}

// A prime is essential when the others, ORed, fall short of f.
void split_essential(bddpp_manager* m, const bdd& f, const std::list<bdd>& prime_list,
                     std::list<bdd>& essential, std::list<bdd>& others) {
  essential.clear();
  others.clear();
  const std::vector<bdd> primes(prime_list.begin(), prime_list.end());
  const std::vector<bdd> tails = tail_disjunctions(m, primes);
  bdd head = m->Bdd_zero();
  for (std::size_t i = 0; i < primes.size(); ++i) {
    // The comparison is with all other primes, including those already sent to others, so the
    // answer does not depend on their order. For f = ab + !ac the primes are ab, !ac and bc:
    // without bc the rest still give f, so bc goes to others; without ab the point a = b = 1, c =
    // 0 is lost, so ab is essential.
    if (m->Bdd_equiv(m->Bdd_or(head, tails[i + 1]), f))
      others.push_back(primes[i]);
    else
      essential.push_back(primes[i]);
    head = m->Bdd_or(head, primes[i]);
  }
}

}  // namespace

void bddpp_manager::Bdd_irredundant_cover(const bdd& f, std::list<bdd>& cover) {
  if (!belongs_to(this, f)) bad_handle_error("Bdd_irredundant_cover", f);
  irredundant_covers covers(this);
  cover.clear();
  std::vector<int> product;
  covers.visit_products(f, [&](const std::vector<int>& literals) {
    // The visitor gets its literals as const, so they are copied into a buffer that can be handed
    // over as a mutable pointer; the buffer is reused from product to product.
    product = literals;
    cover.push_back(Literals_to_bdd(product.data()));
  });
}

void bddpp_manager::Bdd_sop(const bdd& f, std::list<bdd>& cover, int type) {
  // This must come before the cube test, which reads the node of f.
  if (!belongs_to(this, f)) bad_handle_error("Bdd_sop", f);
  // A product of literals is its own cover of every type: it is its only
  // path, its only prime, and no literal of it can be dropped.
  if (!Bdd_is_tautology(f) && bdd_internal::is_cube(bdd_internal::edge_of(f))) {
    cover.assign(1, f);
    return;
  }
  switch (type) {
    case 1: Bdd_sop_1(f, cover); return;
    case 2: Bdd_sop_2(f, cover); return;
    case 3: Bdd_sop_2plus(f, cover); return;
    default: Bdd_sop_0(f, cover); return;
  }
}

void bddpp_manager::Bdd_sop_0(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  if (Bdd_is_one_tautologic(f)) {
    cover.push_back(f);
    return;
  }
  // Each cube is taken out of the remainder before the next is drawn, so a cube lying within the
  // remainder cannot overlap the earlier ones. Zero never enters the loop and gets an empty cover.
  bdd remainder = f;
  while (!Bdd_is_zero_tautologic(remainder)) {
    const bdd cube = Bdd_satisfy(remainder);
    remainder = Bdd_and(remainder, Bdd_not(cube));
    cover.push_back(cube);
  }
}

// Widens each path of f to a product with fewer literals where f allows it, then drops the
// products the others make superfluous. Unlike Bdd_sop_0, it answers zero with a list holding
// zero.
void bddpp_manager::Bdd_sop_1(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  if (Bdd_is_tautology(f)) {
    cover.push_back(f);
    return;
  }
  std::list<bdd> paths;
  Bdd_sop_0(f, paths);
  std::vector<bdd> work;
  // Indexed by variable, with 2 meaning no literal. The expansion puts back 2 for each literal it
  // has decided, which is why one array serves all paths without being refilled.
  std::vector<int> scratch(static_cast<std::size_t>(nb_vars), 2);
  for (const bdd& path : paths) {
    const bdd_internal::edge product = bdd_internal::expanded_implicant(
        this, bdd_internal::edge_of(f), bdd_internal::edge_of(path), scratch);
    work.push_back(bdd_internal::handle_of(this, product));
  }
  // The OR of all products but the k-th, with those before k as already
  // thinned: one running OR from the front, ORs of the untouched tails from
  // the back.
  const bdd zero = Bdd_zero();
  const std::vector<bdd> tails = tail_disjunctions(this, work);
  bdd head = zero;
  for (std::size_t k = 0; k < work.size(); ++k) {
    // A dropped product becomes zero so that head no longer counts it, which keeps two products
    // from each being dropped on the strength of the other. If two paths widen to the same p, the
    // first goes because the tail still holds p, and the second stays because head is then zero.
    if (Bdd_equiv(Bdd_or(head, tails[k + 1]), f)) work[k] = zero;
    head = Bdd_or(head, work[k]);
  }
  for (const bdd& product : work)
    if (product != zero) cover.push_back(product);
}

// Takes the essential primes, then fills up from the rest in two stages: first primes that
// Bdds_excl accepts against what is covered, then, once none is left, whichever prime still adds
// something.
void bddpp_manager::Bdd_sop_2(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  std::list<bdd> essential;
  std::list<bdd> rest;
  const bool tree_is_small = ternary_tree_is_small(this, f);
  split_essential(this, f, prime_list(this, f, tree_is_small), essential, rest);
  bdd covered = Bdd_zero();
  for (const bdd& prime : essential) {
    cover.push_back(prime);
    covered = Bdd_or(prime, covered);
  }
  bool stalled = false;
  while (!stalled && !Bdd_equiv(covered, f)) {
    // Each round takes at most one prime and starts again from the front of rest, since covered
    // has changed. A round that leaves covered as it was ends the loop, which would otherwise
    // never stop.
    const bdd previous = covered;
    for (const bdd& prime : rest) {
      if (!Bdds_excl(covered, prime)) continue;
      cover.push_back(prime);
      covered = Bdd_or(prime, covered);
      break;
    }
    stalled = Bdd_equiv(covered, previous);
  }
  if (stalled) {
    for (const bdd& prime : rest) {
      if (Bdd_equiv(covered, f)) break;
      const bdd widened = Bdd_or(prime, covered);
      if (Bdd_equiv(widened, covered)) continue;
      cover.push_back(prime);
      covered = widened;
    }
  }
  // The expanded cover tries to drop every literal of every path, which
  // takes too long on the functions whose primes were not found by the walk.
  if (!tree_is_small) return;
  std::list<bdd> expanded;
  Bdd_sop_1(f, expanded);
  // Only the number of products counts, and a tie keeps the cover made of chosen primes.
  if (expanded.size() < cover.size()) cover.swap(expanded);
}

namespace {

// Products over the variables a, b, c, d of index 0 to 3, written without
// separators: "!bc+a!d" is !b.c + a.!d.
const char* const special_covers[] = {
    "!bc+!bd+ac+!ad+b!c!d",
    "a!b!c+!cd+abc+!ac!d+!bd",
    "bc+a!b!d+!cd+!ac",
    "cd+b!c!d+a!b+!ac+!ad",
    "!ac+!ad+!bc+bd+a!c!d",
    "!ab!c+a!b!d+!a!bc+bd+!cd+abc",
    "a!b!d+abd+!ab!c+!a!bd+ac+c!d",
    "b!d+!bc+a!cd+!ab",
    "!bc+ac+a!b!d+!ab!d+b!cd",
    "ac+!bc+!ab!c+a!d+!bd",
    "bc+!ab+!ac+a!b!d+!b!cd",
    "!ad+b!d+ac+a!b",
    "ab+a!c+c!d+!a!bd",
    "cd+!ab!d+!a!bd+a!b!d+ab!c",
    "!bc+!bd+!ab!c+cd+a!d",
    "!cd+!bc+ac+a!b+!ab!d",
    "b+a!d+!cd+!ac",
    "!a!bc+b!d+ad+!cd+a!c",
    "!a!bc+b!d+b!c+a!c!d+acd",
    "a!b+!bd+c!d+b!c",
    "!ad+b!c!d+a!b+ac",
    "!cd+!a!bc+b!c+bd+a!d",
    "!ab+!b!cd+!bc!d+a!c!d+bcd",
    "!ad+!cd+!ab+bc+a!b!d",
    "!ab+a!c!d+acd+!a!cd+!bc!d",
    "a!c+b!c+!a!bc+ad+b!d",
};

}  // namespace

// Looks for f among the table's functions and returns the first matching row as written. The match
// is on the variables of index 0 to 3 exactly: the same function over other variables, or with its
// variables permuted, goes to Bdd_sop_2.
void bddpp_manager::Bdd_sop_2plus(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  const bdd variables[4] = {Bdd_var_by_index(0), Bdd_var_by_index(1), Bdd_var_by_index(2),
                            Bdd_var_by_index(3)};
  for (const char* row : special_covers) {
    std::list<bdd> products;
    bdd function = Bdd_zero();
    for (const char* text = row; *text != '\0';) {
      bdd product;
      bool have_product = false;
      while (*text != '\0' && *text != '+') {
        const bool negated = *text == '!';
        if (negated) ++text;
        // There is no check on the character, so a row may hold only a to d, '!' and '+'; anything
        // else, a space included, would index outside the array. In "a!d", 'a' gives index 0, then
        // '!' is stepped over and 'd' gives index 3, negated.
        const bdd& variable = variables[*text - 'a'];
        const bdd literal = negated ? Bdd_not(variable) : variable;
        product = have_product ? Bdd_and(product, literal) : literal;
        have_product = true;
        ++text;
      }
      if (*text == '+') ++text;
      products.push_back(product);
      function = Bdd_or(function, product);
    }
    if (Bdd_equiv(f, function)) {
      cover.swap(products);
      return;
    }
  }
  Bdd_sop_2(f, cover);
}

void bddpp_manager::Bdd_prime_implicants(const bdd& f, std::list<bdd>& primes) {
  primes = prime_list(this, f, ternary_tree_is_small(this, f));
}

void bddpp_manager::Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential,
                                             std::list<bdd>& others) {
  split_essential(this, f, prime_list(this, f, ternary_tree_is_small(this, f)), essential, others);
}

// Follows one path down f, collecting a literal per node, and stops as soon as a branch is
// constant one. Where both branches are open it prefers the one depending on fewer variables,
// hoping for a shorter product. The result implies f but need not be prime: with a on top, f = b +
// !ac has branches b and b + c, and the answer is ab although b alone would do. Zero is returned
// as zero.
bdd bddpp_manager::Bdd_one_implicant(const bdd& f) {
  if (!belongs_to(this, f)) bad_handle_error("Bdd_one_implicant", f);
  if (Bdd_is_tautology(f) || Bdd_is_var(f) || Bdd_is_negvar(f)) return f;
  const bdd x = Bdd_if(f);
  const bdd then_part = Bdd_then(f);
  const bdd else_part = Bdd_else(f);
  if (Bdd_is_one_tautologic(then_part)) return x;
  if (Bdd_is_zero_tautologic(then_part)) return Bdd_and(Bdd_not(x), Bdd_one_implicant(else_part));
  if (Bdd_is_one_tautologic(else_part)) return Bdd_not(x);
  if (Bdd_is_zero_tautologic(else_part)) return Bdd_and(x, Bdd_one_implicant(then_part));
  // Ties go to the then side.
  if (bdd_internal::support_of(this, else_part.node())->size <
      bdd_internal::support_of(this, then_part.node())->size)
    return Bdd_and(Bdd_not(x), Bdd_one_implicant(else_part));
  return Bdd_and(x, Bdd_one_implicant(then_part));
}

// Splits f on its top variable into three subtrees: the then part, the else part, and their AND,
// which holds the products that need no literal of that variable. For f = ab + !ac split on a,
// these are b, c and bc. Constants become leaves, recognised by their null subtrees. With three
// subtrees per split the tree can grow exponentially, so its size should be bounded before one is
// built.
Tdd::Tdd(bddpp_manager* m, bdd f) : manager(m) {
  if (m == nullptr) {
    std::cerr << "in Tdd::Tdd() : error: bdd manager not yet created !" << std::endl;
    return;
  }
  if (m->Bdd_is_tautology(f)) {
    label = f;
    return;
  }
  label = m->Bdd_if(f);
  const bdd then_part = m->Bdd_then(f);
  const bdd else_part = m->Bdd_else(f);
  then_tree = new Tdd(m, then_part);
  else_tree = new Tdd(m, else_part);
  common_tree = new Tdd(m, m->Bdd_and(then_part, else_part));
}

Tdd::~Tdd() {
  delete then_tree;
  delete else_tree;
  delete common_tree;
}

// Adds to found the product of each path that ends in a one leaf; cube holds the literals gathered
// so far. A new cube takes the place of the first entry that implies it, and is appended only if
// there is none, so no entry ever implies a later one.
void Tdd::Bdd_implicants_loc(const bdd& cube, std::list<bdd>& found) {
  if (manager == nullptr) return;
  if (then_tree == nullptr) {
    if (!manager->Bdd_is_one_tautologic(label)) return;
    for (bdd& implicant : found) {
      if (manager->Bdd_imply(implicant, cube)) {
        implicant = cube;
        return;
      }
    }
    found.push_back(cube);
    return;
  }
  then_tree->Bdd_implicants_loc(manager->Bdd_and(cube, label), found);
  else_tree->Bdd_implicants_loc(manager->Bdd_and(cube, manager->Bdd_not(label)), found);
  common_tree->Bdd_implicants_loc(cube, found);
}

void Tdd::Bdd_prime_implicants(std::list<bdd>& primes) {
  primes.clear();
  if (manager == nullptr) return;
  std::list<bdd> candidates;
  Bdd_implicants_loc(manager->Bdd_one(), candidates);
  const bdd zero = manager->Bdd_zero();
  for (auto i = candidates.begin(); i != candidates.end(); ++i) {
    if (std::next(i) == candidates.end()) break;
    // Looking only at later entries is enough, because the walk leaves no entry that implies one
    // after it. For f = b + !ac split on a, the walk finds ab, !ab and !ac, then b replaces ab;
    // here !ab is struck out against b, leaving b and !ac.
    for (auto j = std::next(i); j != candidates.end(); ++j)
      if (manager->Bdd_imply(*j, *i)) *j = zero;
  }
  for (const bdd& candidate : candidates)
    if (candidate != zero) primes.push_back(candidate);
}
