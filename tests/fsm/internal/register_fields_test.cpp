/*
 * Checks how latches are grouped into named registers and how one state's values are written for
 * them. Each row of a table gives latch names, their values and the expected text. One
 * parameterized test turns the digits into booleans, gives the names to register_fields_of, passes
 * its result with the values to register_field_texts, and joins the texts with blanks. Names and
 * values correspond by position.
 */
#include "fsm/internal/register_fields.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include <string>
#include <vector>

namespace {

// Latch names, their values as a string of '0' and '1' in the same order,
// and the registers shown, "name=value" separated by blanks.
struct fields_case {
  const char* description;
  std::vector<std::string> latches;
  const char* values;
  const char* shown;
};

void PrintTo(const fields_case& c, std::ostream* os) { *os << c.description; }

// Bit 0 comes first, so the leftmost digit of a row's values is the least significant: the 20-bit
// row sets bits 1 and 3, and 2 + 8 gives 0xa.
std::vector<std::string> vector_bits(const std::string& base, int width) {
  std::vector<std::string> names;
  for (int bit = 0; bit < width; ++bit) names.push_back(base + "[" + std::to_string(bit) + "]");
  return names;
}

// Only the last index counts as the bit: m[1][0]=0 and m[1][1]=1 make m[1]=2, while m[0][0] has no
// neighbour and stays whole.
const fields_case fields_cases[] = {
    {"a vector and a latch", {"n[0]", "n[1]", "n[2]", "q"}, "1011", "n=5 q=1"},
    {"a vector under a hierarchy prefix, bits in any order", {"c.n[2]", "c.n[0]", "c.n[1]"}, "100", "c.n=4"},
    {"registers in the order of their first latch", {"n[1]", "q", "n[0]"}, "110", "n=2 q=1"},
    {"a vector missing a bit shows each run", {"n[0]", "n[1]", "n[3]", "n[4]"}, "1101", "n[1:0]=3 n[4:3]=2"},
    {"a vector not starting at bit 0", {"n[1]", "n[2]"}, "01", "n[2:1]=2"},
    {"a lone bit keeps its name", {"n[3]", "m[0]"}, "10", "n[3]=1 m[0]=0"},
    {"a latch named as the vector", {"n", "n[0]", "n[1]"}, "011", "n=0 n[1:0]=3"},
    {"a vector of vectors", {"m[1][0]", "m[1][1]", "m[0][0]"}, "011", "m[1]=2 m[0][0]=1"},
    {"names that are no bit of a vector",
     {"$0\\q[0:0]", "n[01]", "[3]", "n[]", "n[x]", "n[-1]"},
     "101010",
     "$0\\q[0:0]=1 n[01]=0 [3]=1 n[]=0 n[x]=1 n[-1]=0"},
    {"16 bits in decimal", vector_bits("w", 16), "1111111111111111", "w=65535"},
    {"17 bits in hexadecimal, one digit per 4 bits", vector_bits("w", 17), "10000000000000001", "w=0x10001"},
    {"leading hexadecimal zeros kept", vector_bits("w", 20), "01010000000000000000", "w=0x0000a"},
    {"no latch", {}, "", ""},
};

class RegisterFields : public ::testing::TestWithParam<fields_case> {};

TEST_P(RegisterFields, GroupBitsOfOneVectorIntoOneNumber) {
  const fields_case& c = GetParam();
  std::vector<bool> values;
  for (const char* v = c.values; *v != '\0'; ++v) values.push_back(*v == '1');
  // A row with a digit too many or too few stops here instead of failing later as a wrong text.
  ASSERT_EQ(values.size(), c.latches.size());
  std::string shown;
  for (const std::string& text : register_field_texts(register_fields_of(c.latches), values))
    shown += (shown.empty() ? "" : " ") + text;
  EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Fsm, RegisterFields, ::testing::ValuesIn(fields_cases),
                         [](const ::testing::TestParamInfo<fields_case>& info) {
                           std::string name;
                           // GoogleTest needs distinct names of letters, digits and underscores,
                           // so two descriptions must differ in more than punctuation.
                           for (const char* c = info.param.description; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
