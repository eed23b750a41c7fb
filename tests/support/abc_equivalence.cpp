#include "support/abc_equivalence.h"

#include "support/run_process.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

namespace netfold_test {

std::string find_program(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    for (const std::string& name : names)
      if (access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return "";
}

int number_after(const std::string& text, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + "([0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

port_names ports_of(const std::string& doc) {
  port_names ports;
  std::istringstream in(doc);
  std::string line;
  enum { before, inputs, outputs } section = before;
  while (std::getline(in, line)) {
    if (line == "table des entrees") { section = inputs; continue; }
    if (line.rfind("nombre de sorties: ", 0) == 0) { section = outputs; continue; }
    if (line.empty()) { if (section == outputs) break; continue; }
    if (section == inputs) ports.inputs.push_back(line.substr(line.find(' ') + 1, line.rfind(": ") - line.find(' ') - 1));
    if (section == outputs) ports.outputs.push_back(line.substr(line.find(' ') + 1));
  }
  return ports;
}

// ABC's STG reader takes no '-' in the input column and reads both columns
// last character first; the table it gets is the same machine written its way.
std::string kiss_for_abc(const std::string& table) {
  std::vector<std::string> header, rows;
  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.rfind(".p", 0) == 0 || line == ".e") continue;
    // Comment lines stay where they are: ABC skips them as any reader must.
    if (line[0] == '.' || line[0] == '#') { header.push_back(line); continue; }
    std::istringstream fields(line);
    std::string inputs, current, next, outputs;
    fields >> inputs >> current >> next >> outputs;
    std::vector<std::string> minterms{inputs};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (inputs[i] != '-') continue;
      std::vector<std::string> both;
      for (std::string m : minterms) {
        m[i] = '0'; both.push_back(m);
        m[i] = '1'; both.push_back(m);
      }
      minterms.swap(both);
    }
    for (const std::string& m : minterms)
      rows.push_back(std::string(m.rbegin(), m.rend()) + " " + current + " " + next + " " +
                     std::string(outputs.rbegin(), outputs.rend()));
  }
  std::string result;
  for (const std::string& h : header) {
    result += h + "\n";
    if (h.rfind(".o ", 0) == 0) result += ".p " + std::to_string(rows.size()) + "\n";
  }
  for (const std::string& r : rows) result += r + "\n";
  return result + ".e\n";
}

// The netlist with its ports renamed to ABC's pi0, pi1, ... and po0, ... in
// the automaton's column order: dsec matches ports by name.
std::string with_abc_port_names(std::string netlist, const port_names& ports) {
  std::map<std::string, std::string> renamed;
  for (std::size_t i = 0; i < ports.inputs.size(); ++i) renamed[ports.inputs[i]] = "pi" + std::to_string(i);
  for (std::size_t i = 0; i < ports.outputs.size(); ++i) renamed[ports.outputs[i]] = "po" + std::to_string(i);
  netlist = std::regex_replace(netlist, std::regex("\\\\\r?\n"), " ");
  std::istringstream in(netlist);
  std::string line, result;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) {
      auto name = renamed.find(word);
      joined += (joined.empty() ? "" : " ") + (name == renamed.end() ? word : name->second);
    }
    result += joined + "\n";
  }
  return result;
}

// What ABC says after reading the table back, turning it into a circuit and
// comparing that with the renamed netlist.
std::string abc_verdict(const std::string& directory, const std::string& table_for_abc,
                        const std::string& renamed_netlist) {
  static const std::string abc = find_program({"berkeley-abc", "abc"});
  if (abc.empty()) return "ABC is not installed (scripts/install-deps installs it)";
  write_file(directory + "/abc.kiss2", table_for_abc);
  write_file(directory + "/original.blif", renamed_netlist);
  ProcessResult result = run_process(
      {abc, "-c", "&read_stg abc.kiss2; &put; write_blif stg.blif; dsec stg.blif original.blif"}, directory);
  return result.out + result.err;
}

}  // namespace netfold_test
