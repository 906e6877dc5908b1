// The host program as a user runs it: whole processes, with their peak memory.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Goals.h"

namespace vl::bench {
namespace {

namespace fs = std::filesystem;

// One temporary device folder serves every run in this process; it is made on the first call, and
// mkdtemp fills in the X's in place, hence the mutable string.
const std::string& deviceRoot() {
  static const std::string root = [] {
    std::string pattern = (fs::temp_directory_path() / "vl-bench-root-XXXXXX").string();
    std::string r = mkdtemp(pattern.data());
    std::atexit([] { fs::remove_all(deviceRoot()); });
    return r;
  }();
  return root;
}

// Runs the program with `args` through the small launcher (see peak/main.cpp);
// returns the program's peak resident size in KiB, or -1 when it failed.
long runProgram(std::vector<std::string> args) {
  // The launcher goes first, so {"show"} becomes launcher, program, --root, folder, show.
  args.insert(args.begin(), {VL_PEAK_PATH, VL_APP_PATH, "--root", deviceRoot()});
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until execv; the null entry ends
    // the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves the parent's copied exit handlers and stdio
    // buffers alone, and 127 makes the parent return -1.
    _exit(127);
  }
  // While the parent holds a write end, read could not see end of file from a child that prints
  // nothing.
  close(out[1]);
  char text[32] = {};
  ssize_t n = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::strtol(text, nullptr, 10);
}

void measureProcess(benchmark::State& state, const std::string& title, std::vector<std::string> args,
                    double limitMiB) {
  // Runs before the timed loop, so its cost stays out of the figures.
  runProgram({"init"});
  long peak = 0;
  std::vector<double> millis;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    long kib = runProgram(args);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (kib < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    // Memory keeps the worst run, while time below takes the median.
    peak = std::max(peak, kib);
  }
  std::sort(millis.begin(), millis.end());
  char time[32];
  // Ten runs give index 5, the sixth fastest; five give index 2, the exact middle.
  std::snprintf(time, sizeof time, "%.1f ms", millis[millis.size() / 2]);
  addMeasure({title + ", time (median run)", time, "", true, {}, 0, true});
  double mib = peak / 1024.0;
  state.counters["peak_MiB"] = mib;
  char value[32];
  std::snprintf(value, sizeof value, "%.1f MiB", mib);
  // A limit of 0 leaves the goal text empty and the figure unjudged; with 64, a peak of 65536 KiB
  // is 64.0 MiB and misses, as the comparison is strict.
  char goal[32] = "";
  if (limitMiB > 0) std::snprintf(goal, sizeof goal, "< %.0f MiB", limitMiB);
  addMeasure({title + ", peak memory", value, limitMiB > 0 ? goal : "", limitMiB <= 0 || mib < limitMiB, {}, 0,
              limitMiB <= 0});
}

void BM_ProgramShowRootPage(benchmark::State& state) {
  measureProcess(state, "6. velumine-prefs show (root page)", {"show"}, 0);
}
// Real time is used because the work happens in child processes, outside this process's CPU time.
BENCHMARK(BM_ProgramShowRootPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(1);

void BM_ProgramSnapshotColourPage(benchmark::State& state) {
  std::string out = deviceRoot() + "/colour.png";
  measureProcess(state, "6. snapshot of the colour page on iphone6plus",
                 {"--device", "iphone6plus", "snapshot", "DMVLColourPickerController", "-o", out}, 64);
}
BENCHMARK(BM_ProgramSnapshotColourPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(1);

// Each iteration writes to the same picture path inside the shared device folder.
void BM_ProgramSnapshotOffsetsPage(benchmark::State& state) {
  std::string out = deviceRoot() + "/offsets.png";
  measureProcess(state, "+ drawing and writing a 1242 x 2208 page (offsets, 6 Plus)",
                 {"--device", "iphone6plus", "snapshot", "OffsetPrefs", "-o", out}, 64);
}
BENCHMARK(BM_ProgramSnapshotOffsetsPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(1);

}  // namespace
}  // namespace vl::bench
