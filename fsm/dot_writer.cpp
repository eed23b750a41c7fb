#include "fsm/FSM.h"

#include "fsm/automaton_writer.h"

#include "fsm/internal/bdd_memo.h"
#include "fsm/internal/merged_state_texts.h"
#include "fsm/internal/picture_edges.h"
#include "fsm/internal/picture_names.h"
#include "fsm/internal/register_fields.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text of a Graphviz double-quoted string: only the quote and the
// backslash need escaping. Most texts have neither, and go in whole.
void append_escaped(const std::string& text, std::string& result) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"' && text[i] != '\\') continue;
    result.append(text, start, i - start);
    result += '\\';
    result += text[i];
    start = i + 1;
  }
  result.append(text, start, std::string::npos);
}

std::string escaped(const std::string& text) {
  std::string result;
  append_escaped(text, result);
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

// An edge's label, "condition / outputs": the condition a sum of products
// in the notation of the readable listing, "+" between products, "."
// between literals and "!" before a negated one; the outputs as the nodes
// show registers, a vector of outputs as one number ("count=2"), a single
// output by its name when it is 1; no " / " when nothing is shown. Names
// are written by label_name as the picture draws them. A text is made once
// per function.
class edge_labels {
 public:
  edge_labels(const std::vector<std::string>& outputs, picture_names& names)
      : output_names(outputs), output_fields(register_fields_of(outputs)), names(names) {}

  void keep(bdd_collector& collector) {
    conditions.keep(collector, most_texts_kept);
    outputs.keep(collector, most_texts_kept);
  }

  /// Appends the label of `transition`'s edge under `condition` to
  /// `text`, escaped for a double-quoted string.
  void append_escaped_label(const bdd& condition, const FSM_transition& transition, std::string& text) {
    if (transition.manager == nullptr) return;
    append_escaped(condition_of(condition), text);
    const std::string& emitted = outputs_of(transition);
    if (emitted.empty()) return;
    text += " / ";
    append_escaped(emitted, text);
  }

  const std::string& condition_of(const bdd& condition) {
    return conditions.get(condition, [&](const bdd& f) { return sum_text(*f.manager_ref(), f); });
  }

  const std::string& outputs_of(const FSM_transition& transition) {
    if (transition.manager == nullptr) return no_outputs;
    return outputs.get(transition.actions, [&](const bdd&) { return output_text(transition); });
  }

 private:
  std::string sum_text(bddpp_manager& manager, const bdd& f) {
    std::list<bdd> cover;
    condition_cover(manager, f, true, 1, cover);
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
  std::string product_text(bddpp_manager& manager, const bdd& cube) {
    if (manager.Bdd_is_zero_tautologic(cube)) return "0";
    if (manager.Bdd_is_one_tautologic(cube)) return "1";
    std::string text;
    for (bdd rest = cube; !manager.Bdd_is_tautology(rest);) {
      const bdd positive = manager.Bdd_then(rest);
      const bool negated = manager.Bdd_is_zero_tautologic(positive);
      if (!text.empty()) text += '.';
      if (negated) text += '!';
      text += label_name(names.shown(manager.Name_var_by_index(manager.Bdd_if_index(rest))));
      rest = negated ? manager.Bdd_else(rest) : positive;
    }
    return text;
  }

  std::string output_text(const FSM_transition& transition) {
    std::vector<bool> values(output_names.size(), false);
    for (int index : transition.get_ident_actions_list(static_cast<int>(output_names.size()), output_names.data()))
      values[index] = true;
    std::string text;
    for (const register_field& field : output_fields) {
      const bool single = field.latches.size() == 1;
      if (single && !values[field.latches[0]]) continue;
      if (!text.empty()) text += ' ';
      text += label_name(names.shown(field.name));
      if (!single) text += '=' + register_field_value(field, values);
    }
    return text;
  }

  std::vector<std::string> output_names;
  std::vector<register_field> output_fields;
  picture_names& names;
  bdd_memo<std::string> conditions;
  bdd_memo<std::string> outputs;
  const std::string no_outputs;
};

// A state node's label: its number, then its registers "name=value", as
// many on a line as fit, and the lines beyond the last shown replaced by
// "...". Long names are shortened by picture_names, with the legend.
constexpr std::size_t label_line_width = 30;
constexpr std::size_t most_register_lines = 8;

std::vector<std::string> register_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    if (!lines.empty() && lines.back().size() + 1 + text.size() <= label_line_width)
      lines.back() += ' ' + text;
    else
      lines.push_back(text);
  }
  if (lines.size() > most_register_lines) {
    lines.resize(most_register_lines);
    lines.push_back("...");
  }
  return lines;
}

std::vector<std::string> register_texts(const std::vector<register_field>& fields, const std::vector<bool>& values,
                                        picture_names& names) {
  std::vector<std::string> texts;
  for (const register_field& field : fields)
    texts.push_back(names.shown(field.name) + '=' + register_field_value(field, values));
  return texts;
}

// Graphviz's "\n" breaks the label's lines.
std::string lines_label(const std::vector<std::string>& lines) {
  std::string label;
  for (const std::string& line : lines) label += (label.empty() ? "" : "\\n") + escaped(line);
  return '"' + label + '"';
}

// A state of a minimal automaton: a line per explored state it stands
// for, "4: q=3 r=0", and how many more.
std::vector<std::string> merged_state_lines(const merged_states& members, const state_registers& registers,
                                            const std::vector<register_field>& fields) {
  std::vector<std::string> lines;
  for (const member_text& text : member_texts(members, registers, fields))
    lines.push_back(text.registers.empty() ? text.number : text.number + ": " + text.registers);
  const std::string more = more_members_text(members);
  if (!more.empty()) lines.push_back(more);
  return lines;
}

// The lines of a label after the state's number come ready made.
void write_state(std::ostream& os, int state, bool initial, std::vector<std::string> lines) {
  os << "  " << state;
  std::vector<std::string> attributes;
  if (initial) attributes.push_back("peripheries=2");
  if (!lines.empty()) {
    lines.insert(lines.begin(), std::to_string(state));
    attributes.push_back("label=" + lines_label(lines));
  }
  for (std::size_t a = 0; a < attributes.size(); ++a) os << (a == 0 ? " [" : ", ") << attributes[a];
  if (!attributes.empty()) os << ']';
  os << ";\n";
}

// The reset's literal when it is active, from the description; the empty
// handle without a reset.
bdd reset_literal(const automaton_description& description) {
  if (description.reset_input.empty() || description.manager == nullptr) return bdd();
  bddpp_manager& manager = *description.manager;
  const long index = manager.Index_var_by_name(description.reset_input);
  if (index < 0) return bdd();
  const bdd variable = manager.Bdd_var_by_index(index);
  return description.reset_active_low ? manager.Bdd_not(variable) : variable;
}

// The transitions of each state, states in the order of their first
// transition.
std::vector<std::vector<FSM_transition>> by_state(const FSM_transition* transitions, std::size_t count) {
  std::vector<std::vector<FSM_transition>> states;
  std::map<int, std::size_t> position;
  for (std::size_t t = 0; t < count; ++t) {
    const auto [found, added] = position.emplace(transitions[t].pre_state, states.size());
    if (added) states.emplace_back();
    states[found->second].push_back(transitions[t]);
  }
  return states;
}

// Whether there are transitions and they all leave one state, as those of
// an exploration come: they need no grouping then.
bool of_one_state(const FSM_transition* transitions, std::size_t count) {
  for (std::size_t t = 1; t < count; ++t)
    if (transitions[t].pre_state != transitions[0].pre_state) return false;
  return count > 0;
}

// States keep the numbers of the readable listing, drawn from top to bottom
// as ellipses, which hold a line of registers in less width than circles:
// a picture of tens of states stays within a screen's width. The initial
// state has a double outline: netfold's automata have no final state that
// the usual meaning of that mark could be confused with. The edges wait in
// a spool for the nodes, which come first and are known at the end; with a
// reset, a second spool holds them as drawn once the reset's move is said
// in the title, until a state shows that it cannot be.
class dot_writer : public automaton_writer {
 public:
  dot_writer(const automaton_description& description, const spool_maker& make_spool)
      : description(description),
        labels(description.outputs, names),
        fold(reset_literal(description), description.initial_state),
        edges(make_spool()),
        folded_edges(description.reset_input.empty() ? nullptr : make_spool()) {}

  // A state's transitions all come in one call.
  void add_transitions(const FSM_transition* transitions, std::size_t count) override {
    if (of_one_state(transitions, count)) {
      add_state(transitions, count);
      return;
    }
    for (const std::vector<FSM_transition>& state : by_state(transitions, count)) add_state(state.data(), state.size());
  }

  void keep(bdd_collector& collector) override { labels.keep(collector); }

  void finish(const automaton_totals& totals, std::ostream& os) override {
    // Without transitions the initial state is still there to draw.
    const int last_state = totals.states_number > 0 ? totals.states_number - 1 : description.initial_state;
    const bool folded = folded_edges != nullptr && fold.holds(last_state);
    std::ostringstream nodes;
    write_states(nodes, totals, last_state);
    os << "digraph " << quoted(description.name) << " {\n"
       << "  label=" << lines_label(title(folded)) << ";\n"
       << "  labelloc=t;\n"
       << "  node [shape=ellipse];\n"
       << nodes.str();
    (folded ? folded_edges : edges)->copy_to(os);
    os << "}\n";
    os.flush();
  }

 private:
  void add_state(const FSM_transition* transitions, std::size_t count) {
    const std::vector<picture_edge> merged = merged_edges(transitions, count);
    for (const picture_edge& edge : merged) write_edge(edges->stream(), edge, edge.condition);
    if (folded_edges != nullptr &&
        fold.add_state(merged, [&](const picture_edge& edge) { return labels.outputs_of(*edge.first); }))
      write_folded(merged);
  }

  void write_edge(std::ostream& os, const picture_edge& edge, const bdd& condition) {
    line.assign("  ");
    line += std::to_string(edge.from);
    line += " -> ";
    line += std::to_string(edge.to);
    line += " [label=\"";
    labels.append_escaped_label(condition, *edge.first, line);
    line += "\"];\n";
    os.write(line.data(), static_cast<std::streamsize>(line.size()));
  }

  // The edges for the reset inactive, those left without a condition
  // dropped.
  void write_folded(const std::vector<picture_edge>& merged) {
    for (const picture_edge& edge : merged) {
      const bdd condition = fold.without_reset(edge.condition);
      if (!condition.manager_ref()->Bdd_is_zero_tautologic(condition))
        write_edge(folded_edges->stream(), edge, condition);
    }
  }

  void write_states(std::ostream& os, const automaton_totals& totals, int last_state) {
    const std::vector<register_field> fields =
        totals.registers != nullptr ? register_fields_of(totals.registers->names()) : std::vector<register_field>();
    for (int s = 1; s <= last_state; ++s) {
      std::vector<std::string> lines;
      if (totals.merged)
        lines = merged_state_lines(totals.merged(s), registers_or_none(totals), fields);
      else if (!fields.empty())
        lines = register_lines(register_texts(fields, totals.registers->values_of(s), names));
      write_state(os, s, s == description.initial_state, lines);
    }
  }

  // The automaton's name, the reset's move when it is folded, then the
  // legend of the shortened names.
  std::vector<std::string> title(bool folded) {
    std::vector<std::string> lines = {description.name};
    if (folded)
      lines.push_back("reset (" + names.shown(description.reset_input) + " = " +
                      (description.reset_active_low ? "0" : "1") + ") from every state to " +
                      std::to_string(description.initial_state) + reset_outputs_text());
    for (const std::string& line : names.legend()) lines.push_back(line);
    return lines;
  }

  std::string reset_outputs_text() const {
    if (!fold.emits_the_same_everywhere()) return ", emitting the state's outputs";
    return fold.outputs().empty() ? "" : " / " + fold.outputs();
  }

  automaton_description description;
  picture_names names;
  edge_labels labels;
  reset_fold fold;
  std::unique_ptr<spool> edges;
  std::unique_ptr<spool> folded_edges;
  std::string line;  // of an edge, its storage kept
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
