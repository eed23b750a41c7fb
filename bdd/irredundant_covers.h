#ifndef NETFOLD_BDD_IRREDUNDANT_COVERS_H
#define NETFOLD_BDD_IRREDUNDANT_COVERS_H

// Irredundant covers of functions of one manager, by the recursion of
// Minato and Morreale on intervals of functions. A cover is kept as a tree
// of the parts of its intervals, each made once, and a product is only
// spelled out as its literals when it is visited: no product is a function
// of the manager. The tables stay from one function to the next.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class irredundant_covers {
 public:
  /// Covers of functions of m, which must outlive this.
  explicit irredundant_covers(bddpp_manager* m);
  ~irredundant_covers();
  irredundant_covers(const irredundant_covers&) = delete;
  irredundant_covers& operator=(const irredundant_covers&) = delete;

  /// Calls `visit` with the literals of each product of the irredundant
  /// cover of f (f of the manager, not the empty handle), in the order of
  /// Bdd_irredundant_cover: one entry per variable index, 1 for the
  /// positive literal, 0 for the negative one, 2 when the product does not
  /// mention the variable. Returns the number of products.
  std::size_t visit_products(const bdd& f, const std::function<void(const std::vector<int>&)>& visit);

 private:
  struct tree;
  std::unique_ptr<tree> parts;
};

#endif
