// Which worker states go to by their kind: a kind stays with one worker, the
// kinds are spread so that each worker has its share of the states, and a
// worker added takes its share of the kinds known.

#include "driver/state_homes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// `count` states of `kind` while there are `workers`.
struct states_step {
  std::size_t kind;
  std::size_t count;
  std::size_t workers;
};

struct homes_case {
  const char* what;
  std::vector<states_step> steps;
  // The homes of the kinds 1, 2, 3 for one state more each, with as many
  // workers as the last step.
  std::vector<std::size_t> homes;
};

TEST(StateHomes, KindsStayWithOneWorkerAndShareTheStates) {
  const homes_case cases[] = {
      {"one worker takes every kind", {{1, 5, 1}, {2, 5, 1}, {3, 5, 1}}, {0, 0, 0}},
      {"a kind first met goes to the worker with the fewest states", {{1, 3, 2}, {2, 1, 2}, {3, 1, 2}}, {0, 1, 1}},
      {"kinds met while balanced keep their worker", {{1, 10, 2}, {2, 10, 2}, {1, 30, 2}, {2, 30, 2}}, {0, 1, 0}},
      {"a worker with most of the states keeps its largest kind alone",
       {{1, 1, 2}, {2, 1, 2}, {3, 1, 2}, {1, 29, 2}, {3, 40, 2}},
       {0, 1, 1}},
      {"a worker added takes its share of the kinds known", {{1, 10, 1}, {2, 8, 1}, {3, 1, 1}, {3, 1, 2}}, {0, 1, 1}},
      {"the kinds dealt again when a worker goes", {{1, 5, 3}, {2, 5, 3}, {3, 5, 3}, {1, 1, 2}}, {0, 1, 0}},
  };
  for (const homes_case& c : cases) {
    state_homes homes;
    std::size_t workers = 1;
    for (const states_step& step : c.steps) {
      workers = step.workers;
      for (std::size_t s = 0; s < step.count; ++s) homes.home_of(step.kind, workers);
    }
    std::vector<std::size_t> found;
    for (std::size_t kind = 1; kind <= 3; ++kind) found.push_back(homes.home_of(kind, workers));
    EXPECT_EQ(found, c.homes) << c.what;
  }
}

}  // namespace
