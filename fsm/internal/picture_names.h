#ifndef NETFOLD_FSM_INTERNAL_PICTURE_NAMES_H
#define NETFOLD_FSM_INTERNAL_PICTURE_NAMES_H

// The names a picture draws. Synthesis tools make names of forty characters
// and more, which widen every label they appear in: a name longer than a
// limit is drawn shortened in its middle, and a legend under the picture's
// title gives each such name in full.

#include <map>
#include <set>
#include <string>
#include <vector>

class picture_names {
 public:
  /// Names of at most this many bytes are drawn as they are.
  static constexpr std::size_t longest_drawn = 20;

  /// `name` as the picture draws it: itself, or its first and last
  /// characters around "...", different from every other name drawn.
  const std::string& shown(const std::string& name);

  /// "shortened = full" for each shortened name, in the order they were
  /// first drawn.
  std::vector<std::string> legend() const;

 private:
  std::string unique_short_form(const std::string& name) const;

  std::map<std::string, std::string> shown_;
  std::set<std::string> drawn_;
  std::vector<std::string> shortened_;
};

#endif
