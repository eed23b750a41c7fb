/*
 * Sorts dotted words into keywords, annotations and refused directives by exact lookup in three
 * fixed sets, and words the fatal message for a refused one. A Yosys flip-flop cell gets a message
 * of its own, since other Yosys passes can turn it into a latch.
 */
#include "blif/directives.h"

#include "blif/reader_errors.h"

#include <set>

namespace {

const std::set<std::string> keywords = {".model", ".inputs", ".outputs", ".latch", ".names", ".end"};

const std::set<std::string> annotations = {
    ".wire_load_slope", ".default_input_arrival",  ".input_arrival",  ".default_output_required",
    ".output_required", ".default_input_drive",    ".input_drive",    ".default_output_load",
    ".output_load",     ".default_max_input_load", ".max_input_load", ".area",
    ".delay",           ".cycle",                  ".clock"};

const std::set<std::string> unsupported = {".exdc", ".subckt", ".gate", ".mlatch", ".search", ".start_kiss"};

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// "$_", capitals, "DFF", then capitals, digits and underscores: $_DFF_P_,
// $_SDFFE_PP0P_ and the like.
bool is_yosys_flip_flop(const std::string& argument) {
  if (argument.compare(0, 2, "$_") != 0) return false;
  // In $_SDFFE_PP0P_ the search finds DFF at position 3, so "S" must be capitals and "E_PP0P_"
  // must pass the second loop. In $_DFF_P_ it is found at 2 and the first loop has nothing to
  // check.
  const std::size_t dff = argument.find("DFF", 2);
  if (dff == std::string::npos) return false;
  for (std::size_t i = 2; i < dff; ++i)
    if (!is_upper(argument[i])) return false;
  for (std::size_t i = dff + 3; i < argument.size(); ++i) {
    const char c = argument[i];
    if (!is_upper(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

std::string first_word(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  // When no blank follows, the length computed from npos reaches past the end and substr cuts it
  // there.
  return text.substr(start, text.find_first_of(" \t", start) - start);
}

}  // namespace

// No word is in two of the sets, so the order of the tests does not matter.
blif_directive blif_directive_kind(const std::string& word) {
  if (keywords.count(word)) return blif_directive::keyword;
  if (annotations.count(word)) return blif_directive::annotation;
  if (unsupported.count(word)) return blif_directive::unsupported;
  return blif_directive::none;
}

void blif_refuse_directive(const std::string& directive, const std::string& argument, int line) {
  const std::string cell = first_word(argument);
  if (directive == ".subckt" && is_yosys_flip_flop(cell))
    blif_abort_at(line, ".subckt " + cell +
                            " is a Yosys flip-flop cell: run dffunmap before write_blif "
                            "(after async2sync for an asynchronous set or reset) so that "
                            "Yosys writes it as a .latch");
  // A first .model is a legal keyword, so the message has to say that it is the repetition that is
  // refused.
  const std::string what = directive == ".model" ? "a second .model" : directive;
  blif_abort_at(line, what + " is not supported: netfold reads a single flat model of .names tables and latches");
}
