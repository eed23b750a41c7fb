#include "util/formspp.h"

#include "support/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The test program has no box library beside it: whatever the display, the
// text takes the headless path, and the box library is not looked for in
// the current folder.
TEST(MessageBoxWithoutLibrary, WritesTextToStandardErrorWhateverTheDisplay) {
  const char* const displays[] = {"", ":0", "unreachable.invalid:7"};
  for (const char* display : displays) {
    auto result = run_in_child([&] {
      setenv("DISPLAY", display, 1);
      fl_show_Smessages("first");
      fl_show_Smessages("second");
    });
    EXPECT_EQ(result.exit_code, 0) << display;
    EXPECT_EQ(result.err, "first\nsecond\n") << display;
  }
}
