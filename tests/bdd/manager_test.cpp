/*
 * Exercises the BDD manager through exact expected values: node ids, signatures, link types, table
 * sizes, stderr messages and structure dumps. Tests start from a fresh manager, so ids are
 * predictable: the terminal takes 1 and the variables follow from 2. Functions are compared
 * through their handles, which works because equal functions must end in the same node with the
 * same link type. Calls that report an error are wrapped in a stderr capture, and those that end
 * the process run in a child.
 */
#include "bdd/bddpp.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pointers go through the same stream operator as the handle's own output, because their printed
// form, null included, differs between platforms.
std::string address(const void* p) {
  std::ostringstream text;
  text << p;
  return text.str();
}

TEST(BddManager, NewManagerHasNoVariableAndTwoConstantsOnOneNode) {
  bddpp_manager m;
  EXPECT_EQ(m.nb_vars, 0);
  EXPECT_EQ(m.capacity, 16);
  // The counter holds the next global id to give out; the terminal already has 1, so the first
  // variable gets 2.
  EXPECT_EQ(m.node_counter, 2);
  EXPECT_TRUE(m.Bdd_one() == m.Bdd_one());
  EXPECT_TRUE(m.Bdd_one() != m.Bdd_zero());
  // True and false share the terminal and differ only in the link that reaches it: 1 is plain, -1
  // is complemented.
  EXPECT_EQ(m.Bdd_one().node(), m.Bdd_zero().node());
  EXPECT_EQ(m.Bdd_one().link_type(), 1);
  EXPECT_EQ(m.Bdd_zero().link_type(), -1);
  EXPECT_EQ(m.terminal->global_id, 1);
  EXPECT_EQ(m.terminal->signature(), -1);
  EXPECT_EQ(m.terminal->var_id, -1);
  // Link type 0 is neither plain nor complemented, which keeps an unset handle apart from both
  // constants.
  bdd empty;
  EXPECT_EQ(empty.manager_ref(), nullptr);
  EXPECT_EQ(empty.link_type(), 0);
  EXPECT_EQ(empty.node(), nullptr);
}

TEST(BddManager, NamesAreUniqueAndTablesGrowPastSixteenVariables) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  EXPECT_TRUE(m.New_var_last("a") == a);
  EXPECT_EQ(m.nb_vars, 1);
  // With "a" these make exactly 16 variables, which still fit; the seventeenth, v16, doubles the
  // capacity to 32.
  for (int i = 1; i < 16; ++i) m.New_var_last("v" + std::to_string(i));
  EXPECT_EQ(m.capacity, 16);
  m.New_var_last("v16");
  EXPECT_EQ(m.capacity, 32);
  EXPECT_EQ(m.nb_vars, 17);
  EXPECT_EQ(m.Name_var_by_index(0), "a");
  // A handle taken before the tables grew must still denote the same variable afterwards.
  EXPECT_TRUE(m.Bdd_var_by_index(0) == a);
  for (long i = 1; i < 17; ++i) {
    const std::string name = "v" + std::to_string(i);
    EXPECT_EQ(m.Name_var_by_index(i), name);
    EXPECT_EQ(m.Index_var_by_name(name), i);
    EXPECT_TRUE(m.Bdd_var_by_name(name) == m.Bdd_var_by_id(i));
    EXPECT_EQ(m.Bdd_if_index(m.Bdd_var_by_index(i)), i);
  }
}

TEST(BddManager, FirstVariableNodeHasTheDocumentedSignatureAndHandleLine) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  EXPECT_EQ(a.node()->global_id, 2);
  // 2097154 is 2^21 + 2: both children are the terminal, whose global id 1 shows at bit 21 and at
  // bit 1, while index 0 adds nothing. For b below, index 1 adds 2^41.
  EXPECT_EQ(a.node()->signature(), 2097154);
  EXPECT_EQ(a.node()->else_link_type, -1);
  EXPECT_EQ(a.node()->then_node, m.terminal);
  EXPECT_EQ(a.node()->else_node, m.terminal);
  const bdd b = m.New_var_last("b");
  EXPECT_EQ(b.node()->signature(), (std::int64_t(1) << 41) | (1 << 21) | (1 << 1));

  // Negation changes only the link type, so the line shows -1 with the node address and signature
  // of a itself.
  std::ostringstream line;
  line << m.Bdd_not(a);
  EXPECT_EQ(line.str(), "adr manager= " + address(&m) + ", link type =-1, adr node= " +
                            address(a.node()) + ", node signature: 2097154");
  // Without a node there is no signature to print, and the line stops after the comma.
  std::ostringstream empty_line;
  empty_line << bdd();
  EXPECT_EQ(empty_line.str(), "adr manager= " + address(nullptr) + ", link type =0, adr node= " +
                                  address(nullptr) + ", ");
}

TEST(BddManager, VariableLookupsAnswerOutOfRangeWithTheirMessages) {
  bddpp_manager m;
  m.New_var_last("a");
  m.New_var_last("b");
  // The call is kept as a function so that it runs inside the stderr capture; an empty message
  // means the call must stay silent.
  struct Case {
    const char* what;
    std::function<bdd()> call;
    bdd expected;
    std::string message;
  };
  // The answers differ by lookup: index -1 is the constants' index and silently gives one, other
  // bad indices give an empty handle, and a bad id or unknown name gives zero. For !b, Bdd_if
  // ignores the complement and returns the plain variable b.
  const Case cases[] = {
      {"index -1", [&] { return m.Bdd_var_by_index(-1); }, m.Bdd_one(), ""},
      {"index nb_vars", [&] { return m.Bdd_var_by_index(2); }, bdd(),
       "calling bddpp_manager::Bdd_var_by_index() with index= 2 :out of range!\n"},
      {"index -2", [&] { return m.Bdd_var_by_index(-2); }, bdd(),
       "calling bddpp_manager::Bdd_var_by_index() with index= -2 :out of range!\n"},
      {"id 5", [&] { return m.Bdd_var_by_id(5); }, m.Bdd_zero(),
       "calling bddpp_manager::Bdd_var_by_id() with id= 5 :out of range!\n"},
      {"unknown name", [&] { return m.Bdd_var_by_name("zz"); }, m.Bdd_zero(), ""},
      {"if of zero", [&] { return m.Bdd_if(m.Bdd_zero()); }, m.Bdd_zero(),
       "\ncalling bddpp_manager::Bdd_if() with bdd index= -1 :out of range!\n"},
      {"if of a function", [&] { return m.Bdd_if(m.Bdd_not(m.Bdd_var_by_index(1))); },
       m.Bdd_var_by_index(1), ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const bdd result = c.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_TRUE(result == c.expected) << c.what;
  }
  EXPECT_EQ(m.Index_var_by_name("zz"), -1);
}

TEST(BddManager, TopIndexOfConstantsAndForeignHandles) {
  bddpp_manager m;
  bddpp_manager other;
  m.New_var_last("a");
  other.New_var_last("a");
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_one()), -1);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_zero()), -1);
  // The other manager's variable has the same name and index, yet is refused: the manager itself
  // must match. The answer -3 stays distinct from -1, which means a constant.
  for (const bdd& foreign : {other.Bdd_var_by_index(0), bdd()}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.Bdd_if_index(foreign), -3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n");
  }
}

TEST(BddManager, FindOrCreateKeepsThenEdgesPlainAndDropsRedundantNodes) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  int link = 1;
  // The arguments are the index, the then and else link types, the then and else nodes, and a link
  // that the call updates. Then 1 and else 0 is the variable a itself, so its existing node comes
  // back.
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, -1, m.terminal, m.terminal, link), a.node());
  EXPECT_EQ(link, 1);
  link = 1;
  // Both edges lead to one, so the test on a decides nothing and the child is returned instead of
  // a node.
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, 1, m.terminal, m.terminal, link), m.terminal);
  link = 1;
  // Index -1 is the terminal's own, so the terminal comes back even though both children are b;
  // the link comes out as -1, like the then link passed in.
  EXPECT_EQ(m.Find_or_create_bdd_node(-1, -1, 1, b.node(), b.node(), link), m.terminal);
  EXPECT_EQ(link, -1);
  // !b on the then side: the node is built for the complement, whose then
  // edge is plain, and the complement moves onto the result.
  link = 1;
  bdd_node* n = m.Find_or_create_bdd_node(0, -1, 1, b.node(), m.terminal, link);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(n->then_node, b.node());
  EXPECT_EQ(n->else_link_type, -1);
  // Only edges from other nodes count as references: nothing points to n yet, and b has n's then
  // edge but no count for the handle held here.
  EXPECT_EQ(n->refs, 0);
  EXPECT_EQ(b.node()->refs, 1);
  // The node n is a ? b : 0; its complement is a ? !b : 1, the function asked for.
  EXPECT_TRUE(bdd(&m, link, n) == m.Bdd_ite(a, m.Bdd_not(b), m.Bdd_one()));
}

TEST(BddManager, FindOrCreateEndsTheProcessOnAChildAboveTheNode) {
  // A child's index must be strictly greater than its node's. The first case puts index 0 under
  // index 1, the second puts index 1 under index 1, so equality is refused too. The terminal is
  // exempt despite its index -1.
  struct Case {
    bool then_fails;
    std::string message;
  };
  const Case cases[] = {
      {true, "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
             "  index 1 is not less than  its then node index (0)\n"},
      {false, "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
              "  index 1 is not less than  its else node index (1)\n"},
  };
  for (const Case& c : cases) {
    // The fatal error exits with status 1, which would end the whole test run if it happened in
    // this process.
    const auto result = netfold_test::run_in_child([&] {
      bddpp_manager m;
      const bdd a = m.New_var_last("a");
      const bdd b = m.New_var_last("b");
      int link = 1;
      if (c.then_fails)
        m.Find_or_create_bdd_node(1, 1, 1, a.node(), m.terminal, link);
      else
        m.Find_or_create_bdd_node(1, 1, 1, m.terminal, b.node(), link);
    });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message);
  }
}

TEST(BddManager, CopiedManagerHasTheSameVariablesAndOnlyTheirNodes) {
  bddpp_manager m;
  for (const char* name : {"x", "y", "z"}) m.New_var_last(name);
  // This product's node must not reach the copy, whose counter is then 5: the terminal's 1, three
  // variables at 2 to 4, and 5 as the next id.
  m.Bdd_and(m.Bdd_var_by_index(0), m.Bdd_var_by_index(2));
  bddpp_manager copy(&m);
  EXPECT_EQ(copy.nb_vars, 3);
  EXPECT_EQ(copy.capacity, m.capacity);
  EXPECT_EQ(copy.node_counter, 5);
  for (long i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Name_var_by_index(i), m.Name_var_by_index(i));
    EXPECT_EQ(copy.Index_var_by_name(m.Name_var_by_index(i)), i);
    EXPECT_EQ(copy.Bdd_var_by_index(i).node()->global_id, i + 2);
    EXPECT_EQ(copy.Bdd_var_by_index(i).node()->signature(), m.Bdd_var_by_index(i).node()->signature());
  }
  EXPECT_TRUE(copy.New_var_last("y") == copy.Bdd_var_by_index(1));
}

// The 20-bit fields of the signature wrap past 2^20 nodes: the nodes
// !x0.P and !x0.Q have the same signature when the global ids of P and Q
// differ by 2^20. They must stay two nodes, and every function one node.
TEST(BddManager, StaysCanonicalPastTwoToTheTwentyNodes) {
  bddpp_manager m;
  const int width = 21;
  for (int i = 0; i < width; ++i) m.New_var_last("v" + std::to_string(i));
  // That is 655,360 cubes, numbered within the 20 bits that v1 to v20 can hold. Cubes share their
  // lower parts, so each level down has about half the nodes of the one above, some 1.3 million in
  // all, enough to pass 2^20.
  const long count = (1L << 19) + (1L << 17);
  std::vector<int> lits(width, 2);
  // Literal i is bit i - 1 of k: 613 sets v1, v3, v6, v7 and v10 and negates the rest. Entry 0
  // stays 2, meaning absent, so that x0 can later be placed above any of these nodes.
  auto cube_of = [&](long k) {
    for (int i = 1; i < width; ++i) lits[i] = (k >> (i - 1)) & 1;
    return m.Literals_to_bdd(lits.data());
  };
  std::vector<bdd> cubes;
  std::map<long, bdd_node*> by_global_id;
  for (long k = 0; k < count; ++k) {
    cubes.push_back(cube_of(k));
    // A cube is a chain with at most one child that is not the terminal. Meeting a recorded id
    // ends the walk, since everything below it was recorded when that node was first met.
    for (bdd_node* n = cubes.back().node(); n != m.terminal; n = n->then_node != m.terminal ? n->then_node : n->else_node)
      if (!by_global_id.emplace(n->global_id, n).second) break;
  }
  ASSERT_GT(m.node_counter, (1L << 20) + 100);

  const long low = 50;
  // Ids 50 and 1,048,626 agree in their low 20 bits; both must belong to recorded nodes for the
  // collision to be built.
  ASSERT_TRUE(by_global_id.count(low) && by_global_id.count(low + (1L << 20)));
  const bdd not_x0 = m.Bdd_not(m.Bdd_var_by_index(0));
  const bdd p = bdd(&m, 1, by_global_id[low + (1L << 20)]);
  const bdd q = bdd(&m, 1, by_global_id[low]);
  const bdd with_p = m.Bdd_and(not_x0, p);
  const bdd with_q = m.Bdd_and(not_x0, q);
  EXPECT_EQ(with_p.node()->signature(), with_q.node()->signature());
  EXPECT_TRUE(with_p != with_q);
  // Taking !x0 out again must give back each node's own child, which fails if the lookup trusted
  // the signature alone.
  EXPECT_TRUE(m.Bdd_cube_reduce(with_p, not_x0) == p);
  EXPECT_TRUE(m.Bdd_cube_reduce(with_q, not_x0) == q);
  EXPECT_TRUE(m.Bdd_and(q, not_x0) == with_q);

  for (long k = 0; k < count; k += 613) {
    EXPECT_TRUE(cube_of(k) == cubes[k]) << k;
    m.Bdd_to_literals(cubes[k], lits.data());
    long decoded = 0;
    for (int i = 1; i < width; ++i) decoded |= static_cast<long>(lits[i]) << (i - 1);
    EXPECT_EQ(lits[0], 2);
    EXPECT_EQ(decoded, k);
  }
}

TEST(BddManager, MapIntegrateReplacesTheNodeOfEqualIdentity) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd ab = m.Bdd_and(a, b);
  // Same variable and edges as the node of ab, but an id of its own.
  bdd_node* twin = new bdd_node(&m, m.node_counter++, 0, 0, ab.node()->else_link_type,
                                ab.node()->then_node, ab.node()->else_node);
  m.Map_integrate(twin);
  EXPECT_TRUE(m.Bdd_and(b, a) == bdd(&m, ab.link_type(), twin));
  // Still found once the table has grown many times over.
  std::vector<int> lits(12, 2);
  // Entries 0 and 1 stay 2, so these cubes never mention a or b and only fill the table around the
  // twin.
  for (int i = 2; i < 12; ++i) m.New_var_last("v" + std::to_string(i));
  for (int k = 0; k < 4096; ++k) {
    for (int i = 2; i < 12; ++i) lits[i] = (k >> (i - 2)) & 1;
    m.Literals_to_bdd(lits.data());
  }
  EXPECT_TRUE(m.Bdd_and(a, b) == bdd(&m, ab.link_type(), twin));
  // The test still owns the twin, and may free it only after the last lookup that can return it.
  delete twin;
}

TEST(BddManager, StructureDumpOfOrAndOfZero) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  std::ostringstream text;
  // Node numbers follow the order of first visit and restart at 0 with each dump, so the terminal
  // is 1 in the first and 0 in the second.
  m.Print_bdd_structure(text, m.Bdd_or(a, b));
  m.Print_bdd_structure(text, m.Bdd_zero());
  EXPECT_EQ(text.str(),
            "if a (node: 0,index: 0)\n"
            "  1 (node: 1,index: -1)\n"
            "else (not a)\n"
            "  b (node: 2,index: 1)\n"
            "not(\n"
            "     1 (node: 0,index: -1)\n"
            "   )\n");
}

TEST(BddManager, StructureDumpPrintsASharedInnerNodeOnce) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd c = m.New_var_last("c");
  const bdd d = m.New_var_last("d");
  const bdd shared = m.Bdd_and(c, d);
  // a ? (b ? cd : 0) : (b ? 1 : cd): the node cd is reached twice.
  const bdd f = m.Bdd_ite(a, m.Bdd_and(b, shared), m.Bdd_or(b, shared));
  std::ostringstream text;
  m.Print_bdd_structure(text, f);
  // The then side is visited first, which gives cd number 2 before the else side meets it again.
  // The terminal is exempt from the shortening: it is printed in full each time under its number
  // 4.
  EXPECT_EQ(text.str(),
            "if a (node: 0,index: 0)\n"
            "  if b (node: 1,index: 1)\n"
            "    if c (node: 2,index: 2)\n"
            "      d (node: 3,index: 3)\n"
            "    else (not c)\n"
            "      not(\n"
            "          1 (node: 4,index: -1)\n"
            "         )\n"
            "  else (not b)\n"
            "    not(\n"
            "        1 (node: 4,index: -1)\n"
            "       )\n"
            "else (not a)\n"
            "  if b (node: 5,index: 1)\n"
            "    1 (node: 4,index: -1)\n"
            "  else (not b)\n"
            "    already found node: 2\n");
}

TEST(BddManager, MarksAndNumbering) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd f = m.Bdd_xor(a, b);
  // The xor has three nodes, since its two edges reach b's node with opposite links; numbering
  // from 10 therefore returns 13, the next free number.
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 10), 13);
  EXPECT_EQ(f.node()->print_id, 10);
  EXPECT_EQ(b.node()->print_id, 11);
  EXPECT_EQ(m.terminal->print_id, 12);
  // The nodes are still marked from the first call, so none is renumbered and the start value
  // comes back. The marks must be cleared before numbering again.
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 20), 20);
  m.Bdd_clear_marks(f.node());
  EXPECT_EQ(f.node()->mark, 0);
  EXPECT_EQ(b.node()->mark, 0);
  EXPECT_EQ(m.terminal->mark, 0);
  m.Bdd_incremental_id(f.node(), 0);
  m.Bdd_global_clear_marks();
  EXPECT_EQ(f.node()->mark + b.node()->mark + m.terminal->mark, 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_incremental_id(nullptr, 7), 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!\n");
}

}  // namespace
