#include "fsm/internal/picture_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Names that begin and end alike are told apart by keeping more of them;
// short names are drawn as they are and have no legend line.
TEST(PictureNames, LongNamesAreShortenedApartWithALegendShortOnesKept) {
  picture_names names;
  const std::vector<std::string> long_names = {"top.core.state_register_with_a_long_name",
                                               "top.core.other_register_with_a_long_name",
                                               "top.core.third_register_with_a_long_name"};
  EXPECT_EQ(names.shown("count[0]"), "count[0]");
  EXPECT_EQ(names.shown(std::string(20, 'x')), std::string(20, 'x'));
  std::set<std::string> drawn;
  std::vector<std::string> expected_legend;
  for (const std::string& name : long_names) {
    const std::string shown = names.shown(name);
    EXPECT_LT(shown.size(), name.size()) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 4), "top.") << "the head is kept";
    EXPECT_TRUE(drawn.insert(shown).second) << shown << " drawn for two names";
    expected_legend.push_back(shown + " = " + name);
  }
  EXPECT_EQ(names.shown(long_names[0]).size(), 20u);
  EXPECT_EQ(names.shown(long_names[1]), names.shown(long_names[1])) << "the same name, the same drawing";
  EXPECT_EQ(names.legend(), expected_legend);
}

}  // namespace
