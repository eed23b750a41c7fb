/*
 * Builds the reader's messages and points them into the netlist being read. blif_set_netlist
 * stores the file name and a pointer to the text, the place functions read both, and
 * blif_forget_netlist clears the pointer. While the pointer is null, refusals are still delivered,
 * but without a place.
 */
#include "blif/reader_errors.h"

#include <iostream>

namespace {

std::string netlist_name;
const std::string* netlist_text = nullptr;

// The offset of the first byte of `line`, or npos past the last line.
std::size_t start_of_line(int line) {
  std::size_t start = 0;
  for (int number = 1; number < line; ++number) {
    start = netlist_text->find('\n', start);
    if (start == std::string::npos) return start;
    ++start;
  }
  return start < netlist_text->size() ? start : std::string::npos;
}

}  // namespace

void blif_set_netlist(const std::string& file_name, const std::string& text) {
  netlist_name = file_name;
  // Keeps only the address, so the string must outlive its use here.
  netlist_text = &text;
}

void blif_forget_netlist(const std::string& text) {
  // Compares addresses, not contents: forgetting an older text leaves a newer one set.
  if (netlist_text == &text) netlist_text = nullptr;
}

// Every refusal leaves through the one-argument form.
void blif_abort(const std::string& message, int line, const std::string& what) {
  const std::string place = line > 0 ? blif_located(line, what) : "";
  blif_abort(place.empty() ? message : message + "\n" + place);
}

void blif_abort_at(int line, const std::string& what) {
  blif_abort("error in blif definition: line " + std::to_string(line) + ": " + what, line, what);
}

void blif_warn(const std::string& message) { std::cerr << "warning: " << message << std::endl; }

std::string blif_located(int line, const std::string& what) {
  if (netlist_text == nullptr) return "";
  return netlist_name + ":" + std::to_string(line) + ": " + what;
}

std::string blif_source_line(int line) {
  if (netlist_text == nullptr || line < 1) return "";
  const std::size_t start = start_of_line(line);
  if (start == std::string::npos) return "";
  // On a last line without a line feed, npos minus start still covers what remains, and substr
  // stops at the end.
  std::string text = netlist_text->substr(start, netlist_text->find('\n', start) - start);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string blif_place(int line) {
  if (netlist_text == nullptr || start_of_line(line) == std::string::npos)
    return "line " + std::to_string(line) + ": end of file";
  return "line " + std::to_string(line) + ": " + blif_source_line(line);
}
