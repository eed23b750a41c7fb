/*
 * Writes functions as text, either a single product or a sum of products. The sum printers all end
 * in Print_sop_to_String_pref_suff, which asks Bdd_sop for a list of cubes and passes each to the
 * product printer. The caller supplies the separators and the negation marks, so the same code
 * serves several notations.
 */
#include "bdd/bddpp.h"

#include "bdd/internal/kernel.h"

#include <iostream>
#include <utility>
#include <vector>

// The prefix and suffix sit inside the negation marks. With " . " as separator, "!" before a
// negation, "<" and ">" around names, the cube "a and not b" becomes "<a> . !<b>".
std::string bddpp_manager::Print_product_to_String_pref_suff(const char* and_sep,
                                                             const char* not_before,
                                                             const char* not_after, const bdd& cube,
                                                             const char* pref, const char* suff) {
  // Constants have no literals and would come out as empty text, so they are written first.
  if (Bdd_is_zero_tautologic(cube)) return "0";
  if (Bdd_is_one_tautologic(cube)) return "1";
  // The literals Bdd_to_literals would write, without a vector of nb_vars
  // entries; the path visits them in increasing index.
  std::vector<std::pair<long, int>> literals;
  if (cube.node() != nullptr) bdd_internal::literal_path(cube.link_type(), cube.node(), literals);
  std::string text;
  bool first = true;
  for (const auto& literal : literals) {
    // The separator goes before every item but the first, so none trails at the end.
    if (!first) text += and_sep;
    first = false;
    const bool negated = literal.second == 0;
    if (negated) text += not_before;
    text += pref;
    text += names[literal.first];
    text += suff;
    if (negated) text += not_after;
  }
  return text;
}

std::string bddpp_manager::Print_product_to_String(const char* and_sep, const char* not_before,
                                                   const char* not_after, const bdd& cube) {
  return Print_product_to_String_pref_suff(and_sep, not_before, not_after, cube, "", "");
}

std::string bddpp_manager::Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep,
                                                         const char* not_before,
                                                         const char* not_after, const bdd& f,
                                                         const char* pref, const char* suff,
                                                         int type) {
  std::list<bdd> cover;
  Bdd_sop(f, cover, type);
  // A cover without cubes is the function zero; joining it would give empty text.
  if (cover.empty()) return "0";
  std::string text;
  bool first = true;
  for (const bdd& cube : cover) {
    if (!first) text += or_sep;
    first = false;
    text += Print_product_to_String_pref_suff(and_sep, not_before, not_after, cube, pref, suff);
  }
  return text;
}

std::string bddpp_manager::Print_sop_to_String(const char* or_sep, const char* and_sep,
                                               const char* not_before, const char* not_after,
                                               const bdd& f, int type) {
  return Print_sop_to_String_pref_suff(or_sep, and_sep, not_before, not_after, f, "", "", type);
}

void bddpp_manager::Print_sop(const char* or_sep, const char* and_sep, const char* not_before,
                              const char* not_after, std::ostream& os, const bdd& f, int type) {
  os << Print_sop_to_String(or_sep, and_sep, not_before, not_after, f, type);
}

void Print_debug_bdd(std::ostream& os, const bdd& f) {
  // The node's own manager is preferred, and the handle's serves only when there is no node. With
  // neither, the process ends, since there would be no names to print with.
  bddpp_manager* m = f.node() != nullptr ? f.node()->manager : f.manager_ref();
  if (m == nullptr) {
    std::cerr << "ERROR in bddpp_manager::Bdd_sop():" << std::endl;
    std::cerr << "   bdd : " << f << ", is not allocated or associated with a bad BDD manager..."
              << std::endl;
    bdd_internal::end_process();
  }
  m->Print_sop(" + ", " . ", "!", "", os, f, 0);
}
