#pragma once
// Times a figure and its baseline in turns, one of each an iteration, so both
// meet the same heap, caches and neighbours on a shared machine; their
// averages are the counters "figure" and "baseline" (ns).

#include <benchmark/benchmark.h>

#include <chrono>

namespace vl::bench {

template <class Figure, class Baseline>
void inTurns(benchmark::State& state, Figure figure, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  double figureNs = 0, baselineNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    baseline();
    auto t1 = Clock::now();
    figure();
    auto t2 = Clock::now();
    baselineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    figureNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["figure"] = figureNs / n;
  state.counters["baseline"] = baselineNs / n;
}

}  // namespace vl::bench
