#include "bdd/irredundant_covers.h"

#include "bdd/internal/kernel.h"

#include <algorithm>
#include <utility>

namespace {

// The parts of the intervals met in one cover, by interval: open
// addressing over a power of two slots, which stay from one cover to the
// next; only the slots used are cleared after each, unless there were
// many. The table of a very large cover goes with it.
class interval_memo {
 public:
  using edge = bdd_internal::edge;
  /// The part of [lower, upper], `none` when it has none yet.
  static constexpr std::uint32_t none = ~std::uint32_t(0);
  std::uint32_t find(edge lower, edge upper) const {
    for (std::size_t slot = slot_of(lower, upper);; slot = (slot + 1) & mask()) {
      const entry& e = slots[slot];
      if (e.lower == lower && e.upper == upper) return e.part;
      if (e.lower == 0) return none;
    }
  }
  void put(edge lower, edge upper, std::uint32_t part) {
    if (2 * (used.size() + 1) > slots.size()) grow();
    std::size_t slot = slot_of(lower, upper);
    while (slots[slot].lower != 0) slot = (slot + 1) & mask();
    slots[slot] = {lower, upper, part};
    used.push_back(slot);
  }
  void clear() {
    if (slots.size() > slots_kept_at_most) {
      slots.assign(first_slots, entry());
    } else if (used.size() * 8 > slots.size()) {
      std::fill(slots.begin(), slots.end(), entry());
    } else {
      for (std::size_t slot : used) slots[slot] = entry();
    }
    used.clear();
  }

 private:
  // No edge is 0: an entry whose lower edge is 0 is free.
  struct entry {
    edge lower = 0;
    edge upper = 0;
    std::uint32_t part = 0;
  };
  static constexpr std::size_t first_slots = 1024;
  static constexpr std::size_t slots_kept_at_most = std::size_t(1) << 20;
  std::vector<entry> slots = std::vector<entry>(first_slots);
  std::vector<std::size_t> used;

  std::size_t mask() const { return slots.size() - 1; }
  std::size_t slot_of(edge lower, edge upper) const {
    std::uint64_t h = lower * 0x9E3779B97F4A7C15ull;
    h ^= upper * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29)) & mask();
  }
  void grow() {
    std::vector<entry> old(2 * slots.size());
    old.swap(slots);
    used.clear();
    for (const entry& e : old)
      if (e.lower != 0) put(e.lower, e.upper, e.part);
  }
};

}  // namespace

// The cover of an interval [lower, upper] is the products whose literal on
// the top variable x is !x (the cover of the negative part), then those
// with x (the positive part), then those free of x, each part built on
// what the others leave to cover. A part is kept once per interval of the
// cover, with the OR of its products. Keeping the intervals from one cover
// to the next saves half of the recursion on s641, but its larger table
// costs more than that.
struct irredundant_covers::tree {
  explicit tree(bddpp_manager* m) : m(m) {
    parts.push_back({m->Bdd_zero(), no_variable, 0, 0, 0});
    parts.push_back({m->Bdd_one(), no_variable, 0, 0, 0});
  }

  using part_number = std::uint32_t;
  static constexpr part_number no_product = 0;  // the cover of [0, upper]
  static constexpr part_number one_product = 1;  // the product 1
  static constexpr long no_variable = -1;
  struct part {
    bdd function;  // the OR of the products
    long index;    // x, the variable split on
    part_number negative, positive, free;
  };

  part_number build(const bdd& lower, const bdd& upper) {
    const bdd_internal::edge lower_edge = bdd_internal::edge_of(lower), upper_edge = bdd_internal::edge_of(upper);
    const part_number found = memo.find(lower_edge, upper_edge);
    if (found != interval_memo::none) return found;
    part_number result = no_product;
    if (m->Bdd_is_tautology(lower, 0)) {
      result = no_product;
    } else if (m->Bdd_is_tautology(upper, 1)) {
      result = one_product;
    } else {
      result = split_on_top_variable(lower, upper);
    }
    memo.put(lower_edge, upper_edge, result);
    return result;
  }

  // `literals` holds 2 for every variable on entry and on return.
  std::size_t visit(part_number number, std::vector<int>& literals,
                    const std::function<void(const std::vector<int>&)>& visitor) const {
    if (number == no_product) return 0;
    if (number == one_product) {
      visitor(literals);
      return 1;
    }
    const part& p = parts[number];
    literals[p.index] = 0;
    std::size_t products = visit(p.negative, literals, visitor);
    literals[p.index] = 1;
    products += visit(p.positive, literals, visitor);
    literals[p.index] = 2;
    return products + visit(p.free, literals, visitor);
  }

  /// Forgets the intervals of the last cover.
  void forget() {
    constexpr std::size_t parts_kept_at_most = std::size_t(1) << 20;
    memo.clear();
    parts.resize(2);
    if (parts.capacity() > parts_kept_at_most) parts.shrink_to_fit();
  }

  bddpp_manager* m;
  std::vector<part> parts;
  std::vector<int> literals;

 private:
  long top_index(const bdd& f) { return m->Bdd_is_tautology(f) ? -1 : m->Bdd_if_index(f); }

  bdd cofactor(const bdd& f, long index, bool value) {
    if (top_index(f) != index) return f;
    return value ? m->Bdd_then(f) : m->Bdd_else(f);
  }

  // The parts are numbers, not references: the list grows in the recursion.
  part_number split_on_top_variable(const bdd& lower, const bdd& upper) {
    const long lower_top = top_index(lower);
    const long upper_top = top_index(upper);
    const long x = lower_top < 0 ? upper_top : (upper_top < 0 ? lower_top : std::min(lower_top, upper_top));
    const bdd lower0 = cofactor(lower, x, false), lower1 = cofactor(lower, x, true);
    const bdd upper0 = cofactor(upper, x, false), upper1 = cofactor(upper, x, true);
    const part_number negative = build(m->Bdd_and(lower0, m->Bdd_not(upper1)), upper0);
    const part_number positive = build(m->Bdd_and(lower1, m->Bdd_not(upper0)), upper1);
    const bdd negative_function = parts[negative].function;
    const bdd positive_function = parts[positive].function;
    const bdd rest = m->Bdd_or(m->Bdd_and(lower0, m->Bdd_not(negative_function)),
                               m->Bdd_and(lower1, m->Bdd_not(positive_function)));
    const part_number free = build(rest, m->Bdd_and(upper0, upper1));
    const bdd literal = m->Bdd_var_by_index(x);
    bdd function = m->Bdd_or(m->Bdd_ite(literal, positive_function, negative_function), parts[free].function);
    parts.push_back({std::move(function), x, negative, positive, free});
    return static_cast<part_number>(parts.size() - 1);
  }

  interval_memo memo;
};

irredundant_covers::irredundant_covers(bddpp_manager* m) : parts(std::make_unique<tree>(m)) {}

irredundant_covers::~irredundant_covers() = default;

std::size_t irredundant_covers::visit_products(const bdd& f,
                                               const std::function<void(const std::vector<int>&)>& visit) {
  const tree::part_number cover = parts->build(f, f);
  parts->literals.assign(static_cast<std::size_t>(parts->m->nb_vars), 2);
  const std::size_t products = parts->visit(cover, parts->literals, visit);
  parts->forget();
  return products;
}
