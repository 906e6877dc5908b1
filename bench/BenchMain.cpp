// Runs every benchmark, then prints one table: each goal's figure, its
// baseline, the ratio and whether the goal is met.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/Goals.h"

namespace vl::bench {

std::vector<Goal>& goals() {
  static std::vector<Goal> g;
  return g;
}
bool addGoal(Goal goal) {
  goals().push_back(std::move(goal));
  return true;
}
std::vector<Measure>& measures() {
  static std::vector<Measure> m;
  return m;
}
void addMeasure(Measure m) {
  for (Measure& old : measures())
    if (old.title == m.title) {
      old = std::move(m);
      return;
    }
  measures().push_back(std::move(m));
}
std::vector<Limit>& limits() {
  static std::vector<Limit> l;
  return l;
}
bool addLimit(Limit limit) {
  limits().push_back(std::move(limit));
  return true;
}

namespace {

// Keeps the median of each benchmark's repetitions (or its only run).
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      nanos[name] = r.GetAdjustedRealTime() * toNanos(r.time_unit);
      // Benchmarks that time a figure and its baseline in turns report them as counters (ns).
      for (const auto& [counter, value] : r.counters) nanos[name + ":" + counter] = value;
    }
  }
  static double toNanos(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kMillisecond: return 1e6;
      default: return 1e9;
    }
  }
  std::map<std::string, double> nanos;
};

std::string human(double ns) {
  char buf[32];
  if (ns < 1e3)
    std::snprintf(buf, sizeof buf, "%.0f ns", ns);
  else if (ns < 1e6)
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  return buf;
}

}  // namespace
}  // namespace vl::bench

int main(int argc, char** argv) {
  using namespace vl::bench;
  // Large blocks come from the heap and stay there: otherwise glibc maps and
  // unmaps them, or keeps them, depending on what ran before, and a figure
  // and its baseline pay page faults differently from one run to the next.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::printf("\n%-58s %12s %12s %8s %10s  %s\n", "goal", "figure", "baseline", "ratio", "goal", "met");
  int missed = 0;
  // A row the goals agree only to report says so instead of yes or no.
  auto verdict = [&](bool met, bool reported) {
    missed += !met && !reported;
    return reported ? "reported" : met ? "yes" : "NO";
  };
  for (const Goal& g : goals()) {
    auto f = collector.nanos.find(g.figure), b = collector.nanos.find(g.baseline);
    if (f == collector.nanos.end() || b == collector.nanos.end()) continue;  // filtered out
    double ratio = f->second / b->second;
    std::printf("%-58s %12s %12s %8.3f %10s  %s\n", g.title.c_str(), human(f->second).c_str(),
                human(b->second).c_str(), ratio, g.goalText.c_str(), verdict(ratio <= g.limit, g.reported));
  }
  for (const Limit& l : limits()) {
    auto f = collector.nanos.find(l.figure);
    if (f == collector.nanos.end()) continue;
    std::printf("%-58s %12s %12s %8s %10s  %s\n", l.title.c_str(), human(f->second).c_str(), "", "",
                l.goalText.c_str(), verdict(f->second <= l.nanos, false));
  }
  for (const Measure& m : measures()) {
    char ratio[16] = "";
    if (m.ratio > 0) std::snprintf(ratio, sizeof ratio, "%.3f", m.ratio);
    std::printf("%-58s %12s %12s %8s %10s  %s\n", m.title.c_str(), m.value.c_str(), m.baseline.c_str(), ratio,
                m.goalText.c_str(), verdict(m.met, m.reported));
  }
  // A missed goal is reported, not failed: figures on a shared machine vary.
  if (missed > 0) std::printf("\n%d goal%s not met\n", missed, missed == 1 ? "" : "s");
  return 0;
}
