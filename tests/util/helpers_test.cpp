/*
 * Checks the string conversions and container helpers at their edges: embedded zero bytes, the
 * largest unsigned long, absent elements and empty containers. The tests share no state. Arrays
 * they allocate are held in unique_ptr<T[]>, which releases them with delete[].
 */
#include "util/Stringpp.h"
#include "util/list_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <memory>
#include <set>
#include <string>

TEST(Stoa, CopiesEveryByteAndTerminates) {
  // The explicit length 5 keeps the "b" after the zero byte; the sixth byte compared below is the
  // terminator.
  const std::string text("a%d\0b", 5);
  std::unique_ptr<char[]> copy(Stoa(text));
  EXPECT_EQ(std::string(copy.get(), 6), std::string("a%d\0b\0", 6));
  std::unique_ptr<char[]> empty(Stoa(""));
  EXPECT_EQ(empty[0], '\0');
}

TEST(Unslong2S, WritesPlainDecimalDigits) {
  struct Case { unsigned long value; const char* text; };
  const Case cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {1048576, "1048576"}};
  for (const Case& c : cases) EXPECT_EQ(unslong2S(c.value), c.text) << c.value;
  EXPECT_EQ(unslong2S(ULONG_MAX), std::to_string(ULONG_MAX));
}

TEST(ItemWhere, GivesOneBasedPositionOfFirstMatchOrZero) {
  std::list<int> empty;
  EXPECT_EQ(item_where(empty, 3), 0);
  std::list<int> values{4, 7, 4, 9};
  // 4 stands at positions 1 and 3; the first one counts.
  EXPECT_EQ(item_where(values, 4), 1);
  EXPECT_EQ(item_where(values, 9), 4);
  EXPECT_EQ(item_where(values, 5), 0);
  std::list<std::string> names{"q", "n", "n"};
  EXPECT_EQ(item_where(names, std::string("n")), 2);
}

TEST(ItemIn, ListAndSetAnswerMembership) {
  std::list<int> values{1, 2};
  EXPECT_TRUE(item_in(values, 2));
  EXPECT_FALSE(item_in(values, 3));
  std::set<std::string> names{"a", "b"};
  EXPECT_EQ(item_in(names, std::string("b")), 1);
  EXPECT_EQ(item_in(names, std::string("ab")), 0);
}

TEST(SetHelpers, DifferenceAndUnion) {
  const std::set<long> a{1, 2, 3}, b{2, 5}, none;
  EXPECT_EQ(priv(a, b), (std::set<long>{1, 3}));
  EXPECT_TRUE(priv(a, a).empty());
  EXPECT_EQ(set_union(a, b), (std::set<long>{1, 2, 3, 5}));
  EXPECT_EQ(set_union(none, b), b);
}

TEST(ArrayConvert, CopiesInOrderAndHandlesEmptyContainers) {
  const std::list<int> empty_ints;
  std::unique_ptr<int[]> no_ints(array_convert(empty_ints));
  // Even a zero-length new[] returns a non-null pointer, which still has to be released.
  EXPECT_NE(no_ints.get(), nullptr);

  const std::list<int> ints{3, 1, 2};
  std::unique_ptr<int[]> copied(array_convert(ints));
  EXPECT_EQ(copied[0], 3);
  EXPECT_EQ(copied[2], 2);

  std::list<std::string> no_names;
  // The constness of a string list picks the overload: a non-const one gives null when empty,
  // while the const one below reaches the template and gets a zero-length array.
  EXPECT_EQ(array_convert(no_names), nullptr);
  const std::set<std::string> no_set;
  EXPECT_EQ(array_convert(no_set), nullptr);
  const std::list<std::string> const_no_names;
  std::unique_ptr<std::string[]> zero_strings(array_convert(const_no_names));
  EXPECT_NE(zero_strings.get(), nullptr);

  const std::set<std::string> names{"z", "a", "m"};
  std::unique_ptr<std::string[]> sorted(array_convert(names));
  // The order comes from the set's iteration, not from the initializer z, a, m.
  EXPECT_EQ(sorted[0], "a");
  EXPECT_EQ(sorted[1], "m");
  EXPECT_EQ(sorted[2], "z");
}
