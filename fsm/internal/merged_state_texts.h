#ifndef NETFOLD_FSM_INTERNAL_MERGED_STATE_TEXTS_H
#define NETFOLD_FSM_INTERNAL_MERGED_STATE_TEXTS_H

// How the KISS2 table and the picture name the explored states that a
// state of a minimal automaton stands for.

#include "fsm/automaton_writer.h"
#include "fsm/internal/register_fields.h"

#include <string>
#include <vector>

/// An explored state shown: its number, and its registers `fields` as
/// "q=3 r=0" ("" when there are none).
struct member_text {
  std::string number;
  std::string registers;
};

/// The explored states `members` shows, in its order.
std::vector<member_text> member_texts(const merged_states& members, const state_registers& registers,
                                      const std::vector<register_field>& fields);

/// The registers of `totals`, or a set without any when it has none.
const state_registers& registers_or_none(const automaton_totals& totals);

/// "and N more" for the states not shown; "" when all are.
std::string more_members_text(const merged_states& members);

#endif
