#include "driver/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using clock = progress_line::clock;

clock::time_point fake_now;
std::uint64_t fake_resident = 0;

clock::time_point read_fake_clock() { return fake_now; }
std::uint64_t read_fake_resident() { return fake_resident; }

// A progress line on a string, its clock at `seconds` from some origin.
struct line_under_test {
  std::ostringstream out;
  progress_line line{out, read_fake_clock, read_fake_resident};

  line_under_test() { at(100.0); }
  void at(double seconds) {
    fake_now = clock::time_point(std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds)));
  }
};

std::string short_form(std::size_t known, std::size_t remaining) {
  return "FINDING STATES: " + std::to_string(known) + "  REMAIN STATES: " + std::to_string(remaining) + "   \r";
}

}  // namespace

TEST(ProgressLine, ARunShorterThanTheThresholdWritesExactlyTheShortForm) {
  line_under_test test;
  std::string expected;
  for (std::size_t known = 1; known <= 50; ++known) {
    test.at(100.0 + 0.099 * known);  // up to 4.95 s
    test.line.write(known, known / 2);
    expected += short_form(known, known / 2);
  }
  test.line.end();
  EXPECT_EQ(test.out.str(), expected);
  EXPECT_TRUE(test.line.progress().finished);
  EXPECT_EQ(test.line.progress().known, 50u);
  EXPECT_EQ(test.line.progress().remaining, 25u);
}

TEST(ProgressLine, ALongRunShowsTheRateOfTheLastSecondAndTheResidentMemory) {
  line_under_test test;
  test.line.write(1, 1);
  test.at(104.0);
  test.line.write(4001, 1);  // 4000 explored in 4 s, still the short form
  EXPECT_EQ(test.out.str(), short_form(1, 1) + short_form(4001, 1));
  test.out.str("");

  fake_resident = std::uint64_t(300) << 20;
  test.at(105.0);
  test.line.write(5001, 1);  // 5000 explored in the first 5 s
  EXPECT_EQ(test.out.str(), "FINDING STATES: 5001  REMAIN STATES: 1  STATES/S: 1000  MEMORY: 300 MiB   \r");
  test.out.str("");

  test.at(105.5);
  test.line.write(5501, 2);  // within the second: the figures stay
  test.at(106.0);
  fake_resident = std::uint64_t(9) << 20;
  test.line.write(5251, 10);  // 5241 explored: 241 in the last second
  EXPECT_EQ(test.out.str(),
            "FINDING STATES: 5501  REMAIN STATES: 2  STATES/S: 1000  MEMORY: 300 MiB   \r"
            "FINDING STATES: 5251  REMAIN STATES: 10  STATES/S: 241  MEMORY: 9 MiB     \r");
}

// Each long line covers the longest one before it, and the end blanks it:
// the line written after the exploration then shows nothing of the figures.
TEST(ProgressLine, LongLinesCoverTheLongestEarlierOneAndTheEndBlanksThem) {
  line_under_test test;
  test.line.write(1, 1);
  test.at(106.0);
  fake_resident = std::uint64_t(123456) << 20;
  test.line.write(1000001, 1);
  const std::string first = "FINDING STATES: 1000001  REMAIN STATES: 1  STATES/S: 166667  MEMORY: 123456 MiB   ";
  test.at(107.0);
  fake_resident = std::uint64_t(1) << 20;
  test.line.write(1000002, 0);
  const std::string second = "FINDING STATES: 1000002  REMAIN STATES: 0  STATES/S: 2.0  MEMORY: 1 MiB   ";
  test.line.end();
  EXPECT_EQ(test.out.str(), short_form(1, 1) + first + "\r" + second +
                                std::string(first.size() - second.size(), ' ') + "\r" +
                                std::string(first.size(), ' ') + "\r");
  EXPECT_TRUE(test.line.progress().finished);
}
