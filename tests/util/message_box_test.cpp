#include "util/formspp.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

using netfold_test::run_in_child;

TEST(MessageBoxWithoutDisplay, WritesTextVerbatimThenLineFeedAndReturns) {
  const char* const texts[] = {"plain", "100%s done %d", "two\nlines", ""};
  for (const char* text : texts) {
    auto result = run_in_child([&] {
      fl_show_Smessages(text);
      fl_show_Smessages("after");
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, std::string(text) + "\nafter\n");
    EXPECT_EQ(result.out, "");
  }
}
