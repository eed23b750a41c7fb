/*
 * Fixes the exact text of the printing calls: separators, negation marks and name affixes are
 * passed as strings, and the output is compared with a literal. Each test creates its variables in
 * a chosen order, and that order, not the alphabet, decides how literals follow each other in a
 * product.
 */
#include "bdd/bddpp.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(BddPrint, DocumentedExamples) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd f = m.Bdd_or(a, b);
  std::ostringstream sop;
  m.Print_sop(" or ", " and ", "not ", "", sop, f, 1);
  EXPECT_EQ(sop.str(), "a or b");
  std::ostringstream debug;
  // Writes the paths of the graph, which are disjoint: b is reached only on the 0-side of a, hence
  // "!a . b" where the sum above has plain "b".
  Print_debug_bdd(debug, f);
  EXPECT_EQ(debug.str(), "a + !a . b");
  EXPECT_EQ(m.Print_product_to_String_pref_suff(".", "!", "", m.Bdd_and(m.Bdd_not(a), b), "[", "]"),
            "![a].[b]");
  // The constants must print alike under each of the three type values.
  for (int type = 0; type <= 2; ++type) {
    EXPECT_EQ(m.Print_sop_to_String(" + ", ".", "!", "", m.Bdd_zero(), type), "0") << type;
    EXPECT_EQ(m.Print_sop_to_String(" + ", ".", "!", "", m.Bdd_one(), type), "1") << type;
  }
}

TEST(BddPrint, SeparatorsAndNegationsAreWrittenVerbatim) {
  bddpp_manager m;
  // Created in the order b, a: b is printed first.
  const bdd b = m.New_var_last("b");
  const bdd a = m.New_var_last("a");
  const bdd c = m.New_var_last("c");
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  };
  // The affixes go directly around the name and the negation around both, as in "not(<c>)". The
  // same function !b + c prints as "$c|!$b" with type 1, but with type 0 as the disjoint paths
  // "b.c + !b". With an empty or_sep, "a.-c" and "-a.c" simply run together.
  const Case cases[] = {
      {"empty and_sep", m.Print_product_to_String("", "!", "", m.Bdd_and(a, b)), "ba"},
      {"single literal", m.Print_product_to_String(" & ", "~", "", a), "a"},
      {"negated literal",
       m.Print_product_to_String_pref_suff(" & ", "not(", ")", m.Bdd_not(c), "<", ">"),
       "not(<c>)"},
      {"zero cube", m.Print_product_to_String(".", "!", "", m.Bdd_zero()), "0"},
      {"one cube", m.Print_product_to_String(".", "!", "", m.Bdd_one()), "1"},
      {"three literals",
       m.Print_product_to_String_pref_suff("*", "/", "", m.Bdd_and(m.Bdd_not(a), m.Bdd_and(c, b)),
                                           "p_", "_s"),
       "p_b_s*/p_a_s*p_c_s"},
      {"sum with prefixes",
       m.Print_sop_to_String_pref_suff("|", "&", "!", "", m.Bdd_or(m.Bdd_not(b), c), "$", "", 1),
       "$c|!$b"},
      {"disjoint paths",
       m.Print_sop_to_String(" + ", ".", "!", "", m.Bdd_or(m.Bdd_not(b), c), 0), "b.c + !b"},
      {"empty or_sep", m.Print_sop_to_String("", ".", "-", "", m.Bdd_xor(a, c), 0), "a.-c-a.c"},
  };
  for (const Case& t : cases) EXPECT_EQ(t.text, t.expected) << t.what;
}

}  // namespace
