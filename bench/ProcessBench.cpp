// The host program as a user runs it: whole processes, with their peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Goals.h"

namespace vl::bench {
namespace {

namespace fs = std::filesystem;

const std::string& deviceRoot() {
  static const std::string root = [] {
    std::string pattern = (fs::temp_directory_path() / "vl-bench-root-XXXXXX").string();
    std::string r = mkdtemp(pattern.data());
    std::atexit([] { fs::remove_all(deviceRoot()); });
    return r;
  }();
  return root;
}

// Runs the program with `args`, output discarded; returns its peak resident size in KiB.
long runProgram(std::vector<std::string> args) {
  args.insert(args.begin(), {VL_APP_PATH, "--root", deviceRoot()});
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void measureProcess(benchmark::State& state, const std::string& title, std::vector<std::string> args,
                    double limitMiB) {
  runProgram({"init"});
  long peak = 0;
  for (auto _ : state) {
    long kib = runProgram(args);
    if (kib < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    peak = std::max(peak, kib);
  }
  double mib = peak / 1024.0;
  state.counters["peak_MiB"] = mib;
  char value[32];
  std::snprintf(value, sizeof value, "%.1f MiB", mib);
  char goal[32];
  std::snprintf(goal, sizeof goal, limitMiB > 0 ? "< %.0f MiB" : "reported", limitMiB);
  addMeasure({title, value, goal, limitMiB <= 0 || mib < limitMiB});
}

void BM_ProgramShowRootPage(benchmark::State& state) {
  measureProcess(state, "6. velumine-prefs show (root page), peak memory", {"show"}, 0);
}
BENCHMARK(BM_ProgramShowRootPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ProgramSnapshotColourPage(benchmark::State& state) {
  std::string out = deviceRoot() + "/colour.png";
  measureProcess(state, "6. snapshot of the colour page on iphone6plus, peak memory",
                 {"--device", "iphone6plus", "snapshot", "DMVLColourPickerController", "-o", out}, 64);
}
BENCHMARK(BM_ProgramSnapshotColourPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vl::bench
