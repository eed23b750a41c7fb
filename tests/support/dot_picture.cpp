#include "support/dot_picture.h"

#include <regex>
#include <sstream>
#include <stdexcept>

namespace netfold_test {

namespace {

// A Graphviz double-quoted string's text: \" and \\ stand for the
// character, \n for a line break.
std::string unescaped(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char next = text[++i];
    result += next == 'n' ? '\n' : next;
  }
  return result;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool plain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '[' ||
         c == ']' || c == '$' || c == '\\';
}

// The grammar of an edge label:
//   label   = sum " / " sum
//   sum     = product { "+" product }
//   product = "0" | "1" | literal { "." literal }
//   literal = [ "!" ] name
//   name    = plain character { plain character } | "'" { character | "''" } "'"
class label_reader {
 public:
  explicit label_reader(const std::string& text) : text(text) {}

  void read(label_sum& condition, label_sum& outputs) {
    condition = sum();
    expect(" / ");
    outputs = sum();
    if (at != text.size()) fail("text after the outputs");
  }

 private:
  label_sum sum() {
    label_sum products;
    do {
      if (take("0")) continue;
      if (take("1")) {
        products.emplace_back();
        continue;
      }
      products.push_back(product());
    } while (take("+"));
    return products;
  }

  label_product product() {
    label_product literals;
    do {
      const bool positive = !take("!");
      literals.push_back({name(), positive});
    } while (take("."));
    return literals;
  }

  std::string name() {
    if (take("'")) return quoted_name();
    std::string result;
    while (at < text.size() && plain_character(text[at])) result += text[at++];
    if (result.empty()) fail("a name");
    return result;
  }

  std::string quoted_name() {
    std::string result;
    for (;;) {
      if (at == text.size()) fail("the closing quote");
      if (take("''")) {
        result += '\'';
        continue;
      }
      if (take("'")) return result;
      result += text[at++];
    }
  }

  // A plain "0" or "1" is a constant only when no name character follows.
  bool take(const std::string& token) {
    if (text.compare(at, token.size(), token) != 0) return false;
    const bool constant = token == "0" || token == "1";
    if (constant && at + 1 < text.size() && plain_character(text[at + 1])) return false;
    at += token.size();
    return true;
  }

  void expect(const std::string& token) {
    if (!take(token)) fail("\"" + token + "\"");
  }

  [[noreturn]] void fail(const std::string& wanted) const {
    throw std::runtime_error("label \"" + text + "\": expected " + wanted + " at " + std::to_string(at));
  }

  const std::string& text;
  std::size_t at = 0;
};

}  // namespace

void read_edge_label(const std::string& label, label_sum& condition, label_sum& outputs) {
  label_reader(label).read(condition, outputs);
}

picture read_picture(const std::string& dot) {
  static const std::regex edge_line(R"re(  (\d+) -> (\d+) \[label="(.*)"\];)re");
  static const std::regex node_line(R"re(  (\d+)( \[(.*)\])?;)re");
  static const std::regex node_label(R"re(label="(.*)"$)re");
  picture result;
  for (const std::string& line : lines_of(dot)) {
    std::smatch match;
    if (std::regex_match(line, match, edge_line)) {
      picture_edge edge{std::stoi(match[1]), std::stoi(match[2]), {}, {}};
      read_edge_label(unescaped(match[3]), edge.condition, edge.outputs);
      result.edges.push_back(edge);
      continue;
    }
    if (!std::regex_match(line, match, node_line)) continue;
    const std::string attributes = match[3];
    std::smatch label;
    result.node_lines[std::stoi(match[1])] = std::regex_search(attributes, label, node_label)
                                                 ? lines_of(unescaped(label[1]))
                                                 : std::vector<std::string>{match[1]};
  }
  return result;
}

bool sum_holds(const label_sum& sum, const std::map<std::string, bool>& values) {
  for (const label_product& product : sum) {
    bool holds = true;
    for (const label_literal& literal : product) holds = holds && values.at(literal.name) == literal.positive;
    if (holds) return true;
  }
  return false;
}

std::set<std::string> emitted_names(const label_sum& outputs) {
  if (outputs.empty()) return {};
  if (outputs.size() != 1) throw std::runtime_error("the outputs are a sum of several products");
  std::set<std::string> names;
  for (const label_literal& literal : outputs.front()) {
    if (!literal.positive) throw std::runtime_error("a negated output " + literal.name);
    names.insert(literal.name);
  }
  return names;
}

}  // namespace netfold_test
