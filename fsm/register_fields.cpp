/*
 * Groups latches into named registers by their names and prints the registers' values. Names of
 * the form "base[index]" are gathered by base, sorted by index and cut into consecutive runs, one
 * field per run; any other name becomes a field of one latch. A field lists its latches from the
 * least significant bit up, and the value functions rely on that order, using each latch number as
 * an index into the vector of values.
 */
#include "fsm/internal/register_fields.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

// Sixteen latches reach at most 65535 in decimal; a seventeenth switches the field to hexadecimal.
constexpr std::size_t widest_decimal = 16;
// Nine digits stop at 999999999, which fits even a 32-bit long, so std::stol cannot overflow.
constexpr std::size_t most_index_digits = 9;

// The base and index of a name "base[index]" whose index is written in
// decimal without leading zeros; false for any other name.
bool split_bit_name(const std::string& name, std::string& base, long& index) {
  if (name.size() < 4 || name.back() != ']') return false;
  // The last bracket counts: "m[2][5]" is bit 5 of the base "m[2]".
  const std::size_t open = name.rfind('[');
  if (open == std::string::npos || open == 0) return false;
  const std::string digits = name.substr(open + 1, name.size() - open - 2);
  if (digits.empty() || digits.size() > most_index_digits) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Taking "a[01]" as index 1 would make it collide with "a[1]".
  if (digits.size() > 1 && digits[0] == '0') return false;
  base = name.substr(0, open);
  index = std::stol(digits);
  return true;
}

struct indexed_bit {
  long index;
  int latch;
  bool operator<(const indexed_bit& other) const { return index < other.index; }
};

// Cuts the bits of one vector, sorted by index, into runs of consecutive
// indexes: a vector with a bit the synthesis removed is not read as a number
// that the missing bit would change.
std::vector<std::vector<indexed_bit>> consecutive_runs(const std::vector<indexed_bit>& bits) {
  std::vector<std::vector<indexed_bit>> runs;
  for (const indexed_bit& bit : bits) {
    // Indexes 0, 1, 3 give the runs {0, 1} and {3}; a repeated index also starts a new run.
    if (runs.empty() || runs.back().back().index + 1 != bit.index) runs.emplace_back();
    runs.back().push_back(bit);
  }
  return runs;
}

register_field field_of_run(const std::string& base, const std::vector<indexed_bit>& run, bool whole_vector,
                            const std::vector<std::string>& latch_names) {
  register_field field;
  for (const indexed_bit& bit : run) field.latches.push_back(bit.latch);
  // A lone bit keeps its full latch name, even as a whole vector; bits 4 to 7 of "d", when not the
  // whole vector, become "d[7:4]".
  if (run.size() == 1)
    field.name = latch_names[run.front().latch];
  else if (whole_vector)
    field.name = base;
  else
    field.name = base + "[" + std::to_string(run.back().index) + ":" + std::to_string(run.front().index) + "]";
  return field;
}

// Needs a field with at least one latch, as the result of min_element is dereferenced.
int first_latch(const register_field& field) { return *std::min_element(field.latches.begin(), field.latches.end()); }

std::string hexadecimal(const register_field& field, const std::vector<bool>& values) {
  // Rounds up to whole digits: 17 latches take 5.
  const std::size_t digits = (field.latches.size() + 3) / 4;
  std::string text(digits, '0');
  for (std::size_t bit = 0; bit < field.latches.size(); ++bit) {
    if (!values[field.latches[bit]]) continue;
    char& digit = text[digits - 1 - bit / 4];
    // Reads the digit back, adds the bit and writes it again: bit 3 on a '3' gives 3 | 8 = 11,
    // hence 'b'.
    const int value = (digit <= '9' ? digit - '0' : digit - 'a' + 10) | (1 << (bit % 4));
    digit = static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
  }
  return "0x" + text;
}

}  // namespace

std::vector<register_field> register_fields_of(const std::vector<std::string>& latch_names) {
  const std::set<std::string> names(latch_names.begin(), latch_names.end());
  std::map<std::string, std::vector<indexed_bit>> vectors;
  std::vector<register_field> fields;
  for (int latch = 0; latch < static_cast<int>(latch_names.size()); ++latch) {
    std::string base;
    long index = 0;
    if (split_bit_name(latch_names[latch], base, index))
      vectors[base].push_back({index, latch});
    else
      fields.push_back({latch_names[latch], {latch}});
  }
  for (auto& [base, bits] : vectors) {
    std::sort(bits.begin(), bits.end());
    const std::vector<std::vector<indexed_bit>> runs = consecutive_runs(bits);
    // The bare base name is used only for an unbroken vector starting at 0, and only if no latch
    // already has that name, which would make two fields look the same.
    const bool whole_vector = runs.size() == 1 && bits.front().index == 0 && names.count(base) == 0;
    for (const std::vector<indexed_bit>& run : runs) fields.push_back(field_of_run(base, run, whole_vector, latch_names));
  }
  // The map yields vectors by base name and after the single latches; sorting by lowest latch
  // number restores the order of latch_names.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const register_field& a, const register_field& b) { return first_latch(a) < first_latch(b); });
  return fields;
}

std::string register_field_value(const register_field& field, const std::vector<bool>& values) {
  if (field.latches.size() > widest_decimal) return hexadecimal(field, values);
  // The width check above keeps every shift below 16; a limit raised past 32 would shift beyond
  // this type. With latches {4, 2} and only latch 2 set, bit 1 is set and the text is "2".
  std::uint32_t value = 0;
  for (std::size_t bit = 0; bit < field.latches.size(); ++bit)
    if (values[field.latches[bit]]) value |= std::uint32_t{1} << bit;
  return std::to_string(value);
}

std::vector<std::string> register_field_texts(const std::vector<register_field>& fields,
                                              const std::vector<bool>& values) {
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  for (const register_field& field : fields) texts.push_back(field.name + "=" + register_field_value(field, values));
  return texts;
}
