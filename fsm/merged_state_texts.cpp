#include "fsm/internal/merged_state_texts.h"

std::vector<std::string> member_texts(const merged_states& members, const state_registers& registers,
                                      const std::vector<register_field>& fields) {
  std::vector<std::string> texts;
  for (int state : members.first) {
    std::string text = std::to_string(state);
    const std::vector<bool> values = fields.empty() ? std::vector<bool>() : registers.values_of(state);
    if (!values.empty()) {
      text += " (";
      const std::vector<std::string> registers_text = register_field_texts(fields, values);
      for (std::size_t i = 0; i < registers_text.size(); ++i) text += (i == 0 ? "" : " ") + registers_text[i];
      text += ')';
    }
    texts.push_back(text);
  }
  return texts;
}

std::string more_members_text(const merged_states& members) {
  if (members.count <= members.first.size()) return "";
  return "and " + std::to_string(members.count - members.first.size()) + " more";
}
