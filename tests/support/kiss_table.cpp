/*
 * Splits a KISS2 table into its body lines and matches input columns against numeric vectors.
 */
#include "support/kiss_table.h"

#include <sstream>

namespace netfold_test {

std::vector<kiss_line> kiss_lines(const std::string& table) {
  std::vector<kiss_line> lines;
  std::istringstream in(table);
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '.' || text[0] == '#') continue;
    std::istringstream fields(text);
    kiss_line line;
    fields >> line.inputs >> line.current >> line.next >> line.outputs;
    lines.push_back(line);
  }
  return lines;
}

// Bit 0 is compared with the first character: "1-0" holds for vectors 1 and 3 but not 4. An empty
// column holds for every vector.
bool column_holds(const std::string& column, unsigned long vector) {
  for (std::size_t i = 0; i < column.size(); ++i) {
    const char bit = ((vector >> i) & 1) ? '1' : '0';
    if (column[i] != '-' && column[i] != bit) return false;
  }
  return true;
}

}  // namespace netfold_test
