#ifndef NETFOLD_EXPR_INDEX_SET_H
#define NETFOLD_EXPR_INDEX_SET_H

// A set of variable indices kept as a sorted vector. The forest holds one per
// equation and one per variable, and the exploration copies the whole forest
// for every state: a vector is copied without an allocation once its storage
// has grown, and is walked without chasing tree nodes. The sets are small and
// mostly filled in increasing order, so an insertion in the middle is rare.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <vector>

class index_set {
 public:
  using value_type = long;
  using const_iterator = std::vector<long>::const_iterator;
  using iterator = const_iterator;
  using size_type = std::size_t;

  index_set() = default;
  index_set(std::initializer_list<long> indices) : index_set(indices.begin(), indices.end()) {}
  /// The indices of `indices`, already sorted and distinct.
  explicit index_set(const std::set<long>& indices) : items(indices.begin(), indices.end()) {}
  template <typename Iterator>
  index_set(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(*first);
  }

  const_iterator begin() const { return items.begin(); }
  const_iterator end() const { return items.end(); }
  bool empty() const { return items.empty(); }
  size_type size() const { return items.size(); }
  void clear() { items.clear(); }
  const long* data() const { return items.data(); }
  /// Becomes `sorted`, whose indices increase, keeping this set's storage.
  void assign_sorted(const std::vector<long>& sorted) { items.assign(sorted.begin(), sorted.end()); }

  /// Adds `index`; false when it was there already.
  bool insert(long index) {
    if (items.empty() || items.back() < index) {
      items.push_back(index);
      return true;
    }
    auto at = std::lower_bound(items.begin(), items.end(), index);
    if (*at == index) return false;
    items.insert(at, index);
    return true;
  }

  /// Appends `index`, greater than every index of the set.
  void push_back(long index) { items.push_back(index); }

  /// Removes every index for which `remove(index)` holds.
  template <typename Predicate>
  void remove_if(Predicate remove) {
    items.erase(std::remove_if(items.begin(), items.end(), remove), items.end());
  }

  /// Removes `index`; the number removed (0 or 1).
  size_type erase(long index) {
    auto at = std::lower_bound(items.begin(), items.end(), index);
    if (at == items.end() || *at != index) return 0;
    items.erase(at);
    return 1;
  }

  size_type count(long index) const {
    return std::binary_search(items.begin(), items.end(), index) ? 1 : 0;
  }

  /// Explicit, so that an index set never turns into a tree on the way to a
  /// function that takes one.
  explicit operator std::set<long>() const { return std::set<long>(items.begin(), items.end()); }

  friend bool operator==(const index_set& a, const index_set& b) { return a.items == b.items; }
  friend bool operator!=(const index_set& a, const index_set& b) { return a.items != b.items; }
  friend bool operator==(const index_set& a, const std::set<long>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const std::set<long>& a, const index_set& b) { return b == a; }

 private:
  std::vector<long> items;
};

#endif
