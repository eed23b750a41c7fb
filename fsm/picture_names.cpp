#include "fsm/internal/picture_names.h"

namespace {

bool continues_a_character(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The first and last characters of `name` around "...", `kept` bytes in
// all or a little fewer: the cuts fall between UTF-8 characters, which
// Graphviz would otherwise warn about.
std::string cut_in_the_middle(const std::string& name, std::size_t kept) {
  std::size_t head_end = kept / 2, tail_start = name.size() - (kept - kept / 2);
  while (head_end > 0 && continues_a_character(name[head_end])) --head_end;
  while (tail_start < name.size() && continues_a_character(name[tail_start])) ++tail_start;
  return name.substr(0, head_end) + "..." + name.substr(tail_start);
}

}  // namespace

const std::string& picture_names::shown(const std::string& name) {
  auto found = shown_.find(name);
  if (found != shown_.end()) return found->second;
  const std::string drawn = name.size() <= longest_drawn ? name : unique_short_form(name);
  if (drawn != name) shortened_.push_back(name);
  drawn_.insert(drawn);
  return shown_.emplace(name, drawn).first->second;
}

// Two names that begin and end alike keep more of their characters, twice
// as many at each try so that names of thousands of characters alike cost
// a few tries, and a name that no shorter form tells apart is drawn whole.
std::string picture_names::unique_short_form(const std::string& name) const {
  for (std::size_t kept = longest_drawn - 3; kept + 3 < name.size(); kept *= 2) {
    const std::string candidate = cut_in_the_middle(name, kept);
    if (drawn_.count(candidate) == 0 && shown_.count(candidate) == 0) return candidate;
  }
  return name;
}

std::vector<std::string> picture_names::legend() const {
  std::vector<std::string> lines;
  for (const std::string& name : shortened_) lines.push_back(shown_.at(name) + " = " + name);
  return lines;
}
