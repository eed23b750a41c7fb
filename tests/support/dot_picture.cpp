/*
 * Turns Graphviz text back into titles, nodes and edges by matching each line against regular
 * expressions, and parses edge labels by recursive descent. read_picture drives the work: it
 * undoes the escapes of a label, splits it into lines or hands it to label_reader, then replaces
 * shortened names through the legend. The legend comes from the title, so the title line has to
 * precede the edges whose names it expands. sum_holds and emitted_names then evaluate the parsed
 * labels.
 */
#include "support/dot_picture.h"

#include <cctype>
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
    // A backslash that ends the text has no partner and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    // Stepping onto the escaped character consumes the pair, so an escaped backslash followed by n
    // gives a backslash and an n, not a line break.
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

// A colon, dot, plus or space is not plain, so a name such as n[4:3] can be read only in quotes.
bool plain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '[' ||
         c == ']' || c == '$' || c == '\\';
}

// The grammar of an edge label:
//   label   = sum [ " / " outputs ]
//   sum     = product { "+" product }
//   product = "0" | "1" | literal { "." literal }
//   literal = [ "!" ] name
//   outputs = output { " " output }
//   output  = name [ "=" value ]
//   name    = plain character { plain character } | "'" { character | "''" } "'"
class label_reader {
 public:
  // The reader keeps a reference, so the text must outlive it.
  explicit label_reader(const std::string& text) : text(text) {}

  void read(label_sum& condition, label_outputs& outputs) {
    condition = sum();
    outputs.clear();
    if (take(" / ")) {
      do outputs.push_back(output());
      while (take(" "));
    }
    // Without this check a label with trailing text would pass as its readable beginning.
    if (at != text.size()) fail("\" / \" or the end of the label");
  }

 private:
  label_sum sum() {
    label_sum products;
    do {
      // continue in a do-while jumps to the condition, so a "+" after the constant is still taken.
      // "0" adds no product, which leaves the sum empty when it stands alone.
      if (take("0")) continue;
      if (take("1")) {
        products.emplace_back();
        continue;
      }
      products.push_back(product());
    } while (take("+"));
    return products;
  }

  label_output output() {
    label_output read{name(), ""};
    if (take("="))
      while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at]))) read.value += text[at++];
    return read;
  }

  label_product product() {
    label_product literals;
    do {
      // The "!" has to be consumed before name() runs, since it is not a name character and would
      // fail there.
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
      // The doubled quote is tried before the single one, otherwise 'a''b' would end after a
      // instead of giving a'b.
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
    // At the end of the text this compares an empty rest with the token and fails, so callers need
    // no bounds check. Nothing is consumed on failure, which lets them try one token after
    // another.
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

void read_edge_label(const std::string& label, label_sum& condition, label_outputs& outputs) {
  label_reader(label).read(condition, outputs);
}

namespace {

// The legend's lines, "shortened = full", after the title's first line.
std::map<std::string, std::string> legend_of(const std::vector<std::string>& title) {
  std::map<std::string, std::string> names;
  for (std::size_t l = 1; l < title.size(); ++l)
    if (const std::size_t equals = title[l].find(" = "); equals != std::string::npos && title[l].rfind("reset (", 0) != 0)
      names[title[l].substr(0, equals)] = title[l].substr(equals + 3);
  return names;
}

// A name that the legend does not list stays unchanged, and a replacement is not looked up again.
void give_names_in_full(picture_edge& edge, const std::map<std::string, std::string>& full_names) {
  auto full = [&](std::string& name) {
    if (auto found = full_names.find(name); found != full_names.end()) name = found->second;
  };
  for (label_product& product : edge.condition)
    for (label_literal& literal : product) full(literal.name);
  for (label_output& output : edge.outputs) full(output.name);
}

}  // namespace

picture read_picture(const std::string& dot) {
  // The re delimiter is needed because the patterns contain )" themselves, which would end a plain
  // raw string. regex_match wants the whole line, the two leading spaces included.
  static const std::regex title_line(R"re(  label="(.*)";)re");
  static const std::regex edge_line(R"re(  (\d+) -> (\d+) \[label="(.*)"\];)re");
  static const std::regex node_line(R"re(  (\d+)( \[(.*)\])?;)re");
  static const std::regex node_label(R"re(label="(.*)"$)re");
  picture result;
  for (const std::string& line : lines_of(dot)) {
    std::smatch match;
    if (std::regex_match(line, match, title_line)) {
      // Escapes are undone before splitting, since the title's line breaks are written as \n
      // inside a single line of the file.
      result.title_lines = lines_of(unescaped(match[1]));
      result.full_names = legend_of(result.title_lines);
      continue;
    }
    if (std::regex_match(line, match, edge_line)) {
      picture_edge edge{std::stoi(match[1]), std::stoi(match[2]), {}, {}};
      read_edge_label(unescaped(match[3]), edge.condition, edge.outputs);
      give_names_in_full(edge, result.full_names);
      result.edges.push_back(edge);
      continue;
    }
    // A line that fits none of the three shapes is passed over.
    if (!std::regex_match(line, match, node_line)) continue;
    const std::string attributes = match[3];
    std::smatch label;
    // The label is searched for at the end of the attributes, so others may stand before it. A
    // node without brackets has an empty match[3], finds no label and falls back to its number.
    result.node_lines[std::stoi(match[1])] = std::regex_search(attributes, label, node_label)
                                                 ? lines_of(unescaped(label[1]))
                                                 : std::vector<std::string>{match[1]};
  }
  return result;
}

// An empty sum is false and an empty product true, as "0" and "1" require. A name missing from
// `values` makes at() throw, unless an earlier literal of the product is already false and stops
// the lookup.
bool sum_holds(const label_sum& sum, const std::map<std::string, bool>& values) {
  for (const label_product& product : sum) {
    bool holds = true;
    for (const label_literal& literal : product) holds = holds && values.at(literal.name) == literal.positive;
    if (holds) return true;
  }
  return false;
}

namespace {

unsigned long long value_of(const std::string& text) {
  std::size_t read = 0;
  // stoull stops quietly at the first character that is no digit, so the count it reports is
  // compared with the length: "12ab" reads 2 of 4 characters and is refused. "0x1f" is read in
  // base 16 and gives 31.
  const unsigned long long value = std::stoull(text, &read, text.rfind("0x", 0) == 0 ? 16 : 10);
  if (read != text.size()) throw std::runtime_error("the value " + text + " is not a number");
  return value;
}

}  // namespace

std::set<std::string> emitted_names(const label_outputs& outputs) {
  std::set<std::string> names;
  for (const label_output& output : outputs) {
    if (output.value.empty()) {
      names.insert(output.name);
      continue;
    }
    std::string base = output.name;
    int lowest = 0;
    static const std::regex run(R"re((.*)\[(\d+):(\d+)\])re");
    std::smatch match;
    // The number after the colon is the index of the value's lowest bit: n[7:4]=5 has bits 0 and 2
    // set and gives n[4] and n[6]. Without a range the bits count from 0.
    if (std::regex_match(output.name, match, run)) {
      base = match[1];
      lowest = std::stoi(match[3]);
    }
    const unsigned long long value = value_of(output.value);
    // 64 is the width the value is read in, and a larger shift would be undefined. A value of 0
    // inserts no name.
    for (int bit = 0; bit < 64; ++bit)
      if ((value >> bit) & 1) names.insert(base + "[" + std::to_string(lowest + bit) + "]");
  }
  return names;
}

}  // namespace netfold_test
