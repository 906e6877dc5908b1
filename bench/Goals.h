#pragma once
// Each goal compares one benchmark with a baseline measured in the same run:
// ratio = figure / baseline, met when it is within the limit. Absolute times
// are shown beside the ratio but never judged.

#include <string>
#include <vector>

namespace vl::bench {

struct Goal {
  std::string title;
  std::string figure;    // benchmark name
  std::string baseline;  // benchmark name
  double limit;          // the ratio must be at most this
  std::string goalText;  // how the goal reads, e.g. "<= 1.25x"
  // Shown but not judged: the figure measures the machine (the kernel, its
  // memory) more than the code, as agreed for the goal.
  bool reported = false;
};

// Registers a goal (from a static initialiser in a benchmark file).
bool addGoal(Goal goal);
std::vector<Goal>& goals();

// A goal on one figure's own time (for the few goals stated that way).
struct Limit {
  std::string title, figure;
  double nanos;
  std::string goalText;
};
bool addLimit(Limit limit);
std::vector<Limit>& limits();

// A figure reported outside Google Benchmark (whole processes, peak memory):
// name, value, unit; printed in the table under its title.
struct Measure {
  std::string title, value, goalText;
  bool met;
  std::string baseline = {};  // a figure measured beside it, with
  double ratio = 0;           // the ratio of the two, when there is one
  bool reported = false;      // shown, not judged
};
// Adds the measure, or replaces the one of the same title.
void addMeasure(Measure m);
std::vector<Measure>& measures();

}  // namespace vl::bench
