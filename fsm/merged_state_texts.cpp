/*
 * Pairs each listed explored state with its register values as text, and words the number of
 * members left unlisted.
 */
#include "fsm/internal/merged_state_texts.h"

std::vector<member_text> member_texts(const merged_states& members, const state_registers& registers,
                                      const std::vector<register_field>& fields) {
  std::vector<member_text> texts;
  for (int state : members.first) {
    member_text text{std::to_string(state), ""};
    // Without fields the registers are not consulted; a state that has no values still gets an
    // entry, with its number alone.
    const std::vector<bool> values = fields.empty() ? std::vector<bool>() : registers.values_of(state);
    if (!values.empty()) {
      const std::vector<std::string> registers_text = register_field_texts(fields, values);
      for (std::size_t i = 0; i < registers_text.size(); ++i)
        text.registers += (i == 0 ? "" : " ") + registers_text[i];
    }
    texts.push_back(text);
  }
  return texts;
}

const state_registers& registers_or_none(const automaton_totals& totals) {
  static const state_registers none;
  return totals.registers != nullptr ? *totals.registers : none;
}

std::string more_members_text(const merged_states& members) {
  // With count 5 and 3 listed states the text is "and 2 more"; this test also keeps the unsigned
  // subtraction from wrapping.
  if (members.count <= members.first.size()) return "";
  return "and " + std::to_string(members.count - members.first.size()) + " more";
}
