#ifndef NETFOLD_FSM_INTERNAL_REGISTER_FIELDS_H
#define NETFOLD_FSM_INTERNAL_REGISTER_FIELDS_H

// Synthesis tools name the latches of a vector n[0], n[1], ...: the writers
// that show a state's latch values show such a vector as one number.

#include <string>
#include <vector>

/// One register as the writers show it: a latch alone, or a run of bits
/// base[lo] .. base[hi] with consecutive indexes read as one number.
struct register_field {
  /// The latch's own name; the vector's base when the run is the whole
  /// vector, starts at bit 0 and no latch is named like the base;
  /// "base[hi:lo]" otherwise.
  std::string name;
  std::vector<int> latches;  ///< positions in the latch names, lowest bit first
};

/// The registers of the latches named `latch_names`, ordered by their first
/// latch in that list.
std::vector<register_field> register_fields_of(const std::vector<std::string>& latch_names);

/// The field's value: 0 or 1 for a single latch, decimal up to 16 bits,
/// above that "0x" and one hexadecimal digit per 4 bits, the leading
/// zeros kept. `values` holds one entry per latch name.
std::string register_field_value(const register_field& field, const std::vector<bool>& values);

/// "name=value" for each field, in order.
std::vector<std::string> register_field_texts(const std::vector<register_field>& fields,
                                              const std::vector<bool>& values);

#endif
