#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/merged_state_texts.h"
#include "fsm/internal/register_fields.h"

#include <algorithm>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The text of a Graphviz double-quoted string: only the quote and the
// backslash need escaping.
std::string escaped(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result;
}

std::string quoted(const std::string& text) { return '"' + escaped(text) + '"'; }

bool plain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '[' ||
         c == ']' || c == '$' || c == '\\';
}

// A name in an edge label. Names of plain characters are written as they
// are, all others between single quotes with a quote inside doubled, so
// that "a.b" the output and "a" and "b" the two outputs read differently.
// "0" and "1" are quoted too: alone they are the constants.
std::string label_name(const std::string& name) {
  if (!name.empty() && name != "0" && name != "1" && std::all_of(name.begin(), name.end(), plain_character))
    return name;
  std::string text = "'";
  for (char c : name) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text + "'";
}

// "condition / outputs" in the notation of the readable listing, "+"
// between products, "." between literals and "!" before a negated one,
// with the names written by label_name. A text is made once per function.
class edge_labels {
 public:
  explicit edge_labels(bool irredundant_conditions) : irredundant_conditions(irredundant_conditions) {}

  std::string of(const FSM_transition& transition) {
    if (transition.manager == nullptr) return "";
    bddpp_manager& manager = *transition.manager;
    const std::string& condition = conditions.get(transition.expression_trans, [&](const bdd& f) {
      return sum_text(manager, f, irredundant_conditions);
    });
    return condition + " / " + outputs.get(transition.actions, [&](const bdd& f) { return sum_text(manager, f, false); });
  }

 private:
  static std::string sum_text(bddpp_manager& manager, const bdd& f, bool irredundant) {
    std::list<bdd> cover;
    condition_cover(manager, f, irredundant, 1, cover);
    if (cover.empty()) return "0";
    std::string text;
    for (const bdd& product : cover) {
      if (!text.empty()) text += '+';
      text += product_text(manager, product);
    }
    return text;
  }

  // The literals of a cube from its top variable down, in increasing index
  // order as the listing writes them.
  static std::string product_text(bddpp_manager& manager, const bdd& cube) {
    if (manager.Bdd_is_zero_tautologic(cube)) return "0";
    if (manager.Bdd_is_one_tautologic(cube)) return "1";
    std::string text;
    for (bdd rest = cube; !manager.Bdd_is_tautology(rest);) {
      const bdd positive = manager.Bdd_then(rest);
      const bool negated = manager.Bdd_is_zero_tautologic(positive);
      if (!text.empty()) text += '.';
      if (negated) text += '!';
      text += label_name(manager.Name_var_by_index(manager.Bdd_if_index(rest)));
      rest = negated ? manager.Bdd_else(rest) : positive;
    }
    return text;
  }

  bool irredundant_conditions;
  bdd_memo<std::string> conditions;
  bdd_memo<std::string> outputs;
};

// A state node's label: its number, then its registers "name=value", as
// many on a line as fit, a register too long for a line cut in its middle,
// and the lines beyond the last shown replaced by "...".
constexpr std::size_t label_line_width = 30;
constexpr std::size_t most_register_lines = 8;

bool continues_a_character(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The cuts fall between UTF-8 characters, which Graphviz would otherwise
// warn about.
std::string shortened(const std::string& text) {
  if (text.size() <= label_line_width) return text;
  const std::size_t kept = label_line_width - 3;
  std::size_t head_end = kept / 2, tail_start = text.size() - (kept - kept / 2);
  while (head_end > 0 && continues_a_character(text[head_end])) --head_end;
  while (tail_start < text.size() && continues_a_character(text[tail_start])) ++tail_start;
  return text.substr(0, head_end) + "..." + text.substr(tail_start);
}

std::vector<std::string> register_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    const std::string shown = shortened(text);
    if (!lines.empty() && lines.back().size() + 1 + shown.size() <= label_line_width)
      lines.back() += ' ' + shown;
    else
      lines.push_back(shown);
  }
  if (lines.size() > most_register_lines) {
    lines.resize(most_register_lines);
    lines.push_back("...");
  }
  return lines;
}

// Graphviz's "\n" breaks the label's lines.
std::string state_label(int state, const std::vector<std::string>& register_texts) {
  std::string label = std::to_string(state);
  for (const std::string& line : register_lines(register_texts)) label += "\\n" + escaped(line);
  return '"' + label + '"';
}

// A state of a minimal automaton: its number, then a line per explored
// state it stands for, "4: q=3 r=0", and how many more.
std::string merged_state_label(int state, const merged_states& members, const state_registers& registers,
                               const std::vector<register_field>& fields) {
  std::string label = std::to_string(state);
  for (std::string text : member_texts(members, registers, fields)) {
    const std::size_t values = text.find(" (");
    if (values != std::string::npos) text = text.substr(0, values) + ": " + text.substr(values + 2, text.size() - values - 3);
    label += "\\n" + escaped(shortened(text));
  }
  const std::string more = more_members_text(members);
  if (!more.empty()) label += "\\n" + escaped(more);
  return '"' + label + '"';
}

void write_state(std::ostream& os, int state, bool initial, const std::string& label) {
  os << "  " << state;
  std::vector<std::string> attributes;
  if (initial) attributes.push_back("shape=doublecircle");
  if (!label.empty()) attributes.push_back("label=" + label);
  for (std::size_t a = 0; a < attributes.size(); ++a) os << (a == 0 ? " [" : ", ") << attributes[a];
  if (!attributes.empty()) os << ']';
  os << ";\n";
}

// States keep the numbers of the readable listing. The initial state is drawn
// with a double circle: netfold's automata have no final state that the usual
// meaning of that mark could be confused with. The edges wait in a spool for
// the nodes, which come first and are known at the end.
class dot_writer : public automaton_writer {
 public:
  dot_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description), labels(description.irredundant_conditions), edges(make_spool()) {}

  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    std::ostream& os = edges->stream();
    for (std::size_t t = 0; t < count; ++t)
      os << "  " << transitions[t].pre_state << " -> " << transitions[t].post_state
         << " [label=" << quoted(labels.of(transitions[t])) << "];\n";
  }

  void finish(const automaton_totals& totals, std::ostream& os) override {
    os << "digraph " << quoted(description.name) << " {\n"
       << "  label=" << quoted(description.name) << ";\n"
       << "  labelloc=t;\n"
       << "  rankdir=LR;\n"
       << "  node [shape=circle];\n";
    // Without transitions the initial state is still there to draw.
    int last_state = totals.states_number > 0 ? totals.states_number - 1 : description.initial_state;
    const state_registers none;
    const state_registers& registers = totals.registers != nullptr ? *totals.registers : none;
    const std::vector<register_field> fields = register_fields_of(registers.names());
    for (int s = 1; s <= last_state; ++s) {
      const std::vector<bool> values =
          fields.empty() || totals.merged ? std::vector<bool>() : registers.values_of(s);
      std::string label;
      if (totals.merged)
        label = merged_state_label(s, totals.merged(s), registers, fields);
      else if (!values.empty())
        label = state_label(s, register_field_texts(fields, values));
      write_state(os, s, s == description.initial_state, label);
    }
    edges->copy_to(os);
    os << "}\n";
    os.flush();
  }

 private:
  automaton_description description;
  edge_labels labels;
  std::unique_ptr<spool> edges;
};

}  // namespace

std::unique_ptr<automaton_writer> make_dot_writer(const automaton_description& description,
                                                  const spool_maker& make_spool) {
  return std::make_unique<dot_writer>(description, make_spool);
}

std::ostream& FSM::DOT_put(std::ostream& os) const {
  std::unique_ptr<automaton_writer> writer = make_dot_writer(description_of(*this), make_memory_spool);
  write_whole_automaton(*this, *writer, os);
  return os;
}
