#ifndef NETFOLD_TESTS_SUPPORT_ABC_EQUIVALENCE_H
#define NETFOLD_TESTS_SUPPORT_ABC_EQUIVALENCE_H

// ABC as the oracle of the KISS2 table: it reads the table back, turns it
// into a circuit and proves it sequentially equivalent to a netlist.

#include <string>
#include <vector>

namespace netfold_test {

/// The first of the names found in a folder of PATH, "" when none is.
std::string find_program(const std::vector<std::string>& names);

/// The number that follows `label` (a regular expression) in `text`, -1
/// when there is none.
int number_after(const std::string& text, const std::string& label);

/// Input and output names in the order of the automaton's columns.
struct port_names {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

/// The ports of an automaton, read from its readable listing.
port_names ports_of(const std::string& doc);

/// The KISS2 table written the way ABC's STG reader takes it.
std::string kiss_for_abc(const std::string& table);

/// The netlist with its ports renamed to ABC's pi0, pi1, ... and po0, ...
/// in the automaton's column order.
std::string with_abc_port_names(std::string netlist, const port_names& ports);

/// What ABC says after comparing the table with the renamed netlist, both
/// written into `directory`; a sentence saying so when ABC is missing.
std::string abc_verdict(const std::string& directory, const std::string& table_for_abc,
                        const std::string& renamed_netlist);

}  // namespace netfold_test

#endif
