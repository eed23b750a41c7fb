#ifndef NETFOLD_UTIL_LIST_HELPERS_H
#define NETFOLD_UTIL_LIST_HELPERS_H

// Position, membership and set helpers over the standard containers, and the
// conversion of a container into a newly allocated array.

#include <algorithm>
#include <cstddef>
#include <list>
#include <set>
#include <string>

/// 1-based position of the first element of `l` equal to `x`; 0 when absent.
template <typename T>
int item_where(std::list<T>& l, const T& x) {
  int position = 1;
  for (const T& element : l) {
    if (element == x) return position;
    ++position;
  }
  return 0;
}

/// True when some element of `l` equals `x`.
template <typename T>
bool item_in(std::list<T>& l, const T& x) {
  for (const T& element : l)
    if (element == x) return true;
  return false;
}

/// 1 when some element of `s` equals `x`, else 0.
template <typename T>
int item_in(std::set<T>& s, const T& x) {
  return s.find(x) != s.end() ? 1 : 0;
}

/// The elements of `a` that are not in `b`.
template <typename T>
std::set<T> priv(const std::set<T>& a, const std::set<T>& b) {
  std::set<T> difference;
  for (const T& element : a)
    if (b.find(element) == b.end()) difference.insert(difference.end(), element);
  return difference;
}

/// The elements of `a` and of `b`.
template <typename T>
std::set<T> set_union(const std::set<T>& a, const std::set<T>& b) {
  std::set<T> all(a);
  all.insert(b.begin(), b.end());
  return all;
}

/// A new array (release with delete[]) holding the list's elements in order;
/// an empty list gives an array of zero elements, never null.
template <typename T>
T* array_convert(const std::list<T>& l) {
  T* array = new T[l.size()];
  std::copy(l.begin(), l.end(), array);
  return array;
}

/// As above for strings, but null when the list is empty.
inline std::string* array_convert(std::list<std::string>& l) {
  if (l.empty()) return nullptr;
  return array_convert(static_cast<const std::list<std::string>&>(l));
}

/// The set's strings in ascending order in a new array; null when empty.
inline std::string* array_convert(const std::set<std::string>& s) {
  if (s.empty()) return nullptr;
  std::string* array = new std::string[s.size()];
  std::size_t i = 0;
  for (const std::string& element : s) array[i++] = element;
  return array;
}

#endif
