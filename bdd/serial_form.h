#ifndef NETFOLD_BDD_SERIAL_FORM_H
#define NETFOLD_BDD_SERIAL_FORM_H

// A function as bytes that another manager with the same variables in the
// same order reads back as its own node: how functions travel between
// managers that share nothing, in other threads or other processes.

#include "bdd/bddpp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

/// Appends the serial form of f, which must not be the empty handle, to
/// `bytes`: the nodes children first, each as the index of its variable and
/// its two children, then the root with its link type.
void Bdd_append_serial_form(const bdd& f, std::string& bytes);

/// Reads the function whose serial form starts at `bytes[position]` into
/// manager m, advancing `position` past it. False, leaving `f` alone, when
/// the bytes are no serial form or name a variable m does not have.
bool Bdd_read_serial_form(bddpp_manager* m, const std::string& bytes, std::size_t& position, bdd& f);

/// Advances `position` past the serial form that starts there, building
/// nothing; false when the bytes end first.
bool Bdd_skip_serial_form(const std::string& bytes, std::size_t& position);

/// The serial forms of the functions of one manager, each made once for
/// all the handles on its node as long as the manager makes no collection.
class bdd_serial_forms {
 public:
  explicit bdd_serial_forms(bddpp_manager* m) : manager(m) {}
  /// Bdd_append_serial_form(f, bytes), through the memo.
  void append(const bdd& f, std::string& bytes);

 private:
  bddpp_manager* manager;
  std::uint64_t collections_seen = 0;
  // A node's list of nodes, and its own position in the list.
  struct node_form {
    std::string nodes;
    std::uint64_t root = 0;
  };
  std::unordered_map<const bdd_node*, node_form> forms;
};

#endif
