#ifndef NETFOLD_FSM_INTERNAL_MERGED_STATE_TEXTS_H
#define NETFOLD_FSM_INTERNAL_MERGED_STATE_TEXTS_H

// How the KISS2 table and the picture name the explored states that a
// state of a minimal automaton stands for.

#include "fsm/automaton_writer.h"
#include "fsm/internal/register_fields.h"

#include <string>
#include <vector>

/// One text per explored state shown: its number, then its registers
/// `fields` in parentheses when there are any ("4 (q=3 r=0)").
std::vector<std::string> member_texts(const merged_states& members, const state_registers& registers,
                                      const std::vector<register_field>& fields);

/// "and N more" for the states not shown; "" when all are.
std::string more_members_text(const merged_states& members);

#endif
