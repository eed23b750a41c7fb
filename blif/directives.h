#ifndef NETFOLD_BLIF_DIRECTIVES_H
#define NETFOLD_BLIF_DIRECTIVES_H

// The words that begin with "." and that the reader knows: its keywords, the
// annotations it skips and the directives it refuses. Both passes over a
// netlist classify words here, so that they never disagree.

#include <string>

enum class blif_directive {
  none,         ///< not a word the reader knows
  keyword,      ///< .model .inputs .outputs .latch .names .end
  annotation,   ///< timing and area lines, skipped with a warning
  unsupported,  ///< hierarchy, mapped gates and the like, refused
};

blif_directive blif_directive_kind(const std::string& word);

/// Ends the process with the message for a directive netfold does not read,
/// found on `line`. `argument` is the word after it, which tells a Yosys
/// flip-flop cell (`.subckt $_DFF_P_`) from other subcircuits.
[[noreturn]] void blif_refuse_directive(const std::string& directive, const std::string& argument, int line);

#endif
