// The host program against GLib's own settings tool, as a user compares them
// in a shell: whole processes of `get`, `set` and `show` of the first page
// beside `gsettings get`, `gsettings set` and `gsettings list-recursively` of
// a schema holding the first page's four settings, on GLib's memory backend
// (no desktop needed) and with the device root in memory. The two run in turns, pair by pair, so both meet the
// same moments of the machine; each row gives the medians and the median of
// the pairs' ratios.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Goals.h"

extern char** environ;

namespace vl::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 21;
constexpr int kWarmups = 2;
constexpr const char* kSchema = "com.mirthwick.velumine";

// A folder of its own, removed at the end; in memory when asked and /dev/shm is there.
struct Scratch {
  explicit Scratch(bool inMemory = false) {
    const fs::path base = inMemory && fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vl-bench-shell-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path); }
  std::string path;
};

// The wall time of one run in milliseconds; negative when it could not run or failed.
double runMillis(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn starts the child without copying this large process's pages.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ms(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f ms", v);
  return buf;
}

struct Pair {
  std::string title;
  std::vector<std::string> ours, theirs;  // a second form of each alternates with the first (set on, set off)
  std::vector<std::string> oursAgain, theirsAgain;
  double limit;  // 0: reported
};

// Runs the pair in turns (which goes first alternates) and adds its row.
bool comparePair(const Pair& p) {
  std::vector<double> a, b, ratios;
  for (int i = 0; i < kWarmups + kPairs; ++i) {
    const bool again = i % 2 == 1;
    const auto& ours = again && !p.oursAgain.empty() ? p.oursAgain : p.ours;
    const auto& theirs = again && !p.theirsAgain.empty() ? p.theirsAgain : p.theirs;
    double x, y;
    if (i % 2 == 0) {
      x = runMillis(ours);
      y = runMillis(theirs);
    } else {
      y = runMillis(theirs);
      x = runMillis(ours);
    }
    if (x < 0 || y < 0) return false;
    if (i < kWarmups) continue;
    a.push_back(x);
    b.push_back(y);
    ratios.push_back(x / y);
  }
  const double ratio = median(ratios);
  char limit[32];
  std::snprintf(limit, sizeof limit, "<= %gx", p.limit);
  addMeasure({p.title, ms(median(a)), p.limit > 0 ? limit : "", p.limit <= 0 || ratio <= p.limit, ms(median(b)),
              ratio, p.limit <= 0});
  return true;
}

// A device root made by the program, with `themes` more phone themes installed.
std::string preparedRoot(const std::string& base, int themes) {
  const std::string root = base + "/device-" + std::to_string(themes);
  if (runMillis({VL_APP_PATH, "--root", root, "init"}) < 0) return {};
  const fs::path folder = root + "/Library/Application Support/Velumine/Themes";
  for (int i = 0; i < themes; ++i) fs::create_directories(folder / ("Theme " + std::to_string(i)) / "iPhone");
  return root;
}

void BM_ProgramVsGsettings(benchmark::State& state) {
  Scratch scratch;
  // The schema, compiled where only these runs look for it.
  std::ofstream(scratch.path + "/velumine.gschema.xml") << R"(<schemalist>
  <schema id="com.mirthwick.velumine" path="/com/mirthwick/velumine/">
    <key name="ls-theme" type="s"><default>'Default'</default></key>
    <key name="ls-enabled" type="b"><default>true</default></key>
    <key name="music-theme" type="s"><default>'Default'</default></key>
    <key name="music-enabled" type="b"><default>true</default></key>
  </schema>
</schemalist>
)";
  if (runMillis({"glib-compile-schemas", scratch.path}) < 0) {
    state.SkipWithError("gsettings is not installed (Debian's libglib2.0-bin)");
    return;
  }
  setenv("GSETTINGS_SCHEMA_DIR", scratch.path.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // The device roots in memory, as GLib's memory backend keeps its settings:
  // neither then waits for a disk. A set on a root on disk, whose two flushes
  // (the file's and its folder's) reach the disk, is reported beside them.
  Scratch memory(true);
  for (auto _ : state) {
    for (int themes : {0, 10'000, -1}) {
      const bool onDisk = themes < 0;
      const std::string root = preparedRoot(onDisk ? scratch.path : memory.path, std::max(themes, 0));
      if (root.empty()) {
        state.SkipWithError("the program failed");
        return;
      }
      const std::string with = themes > 0 ? ", 10,000 themes" : onDisk ? ", device root on disk" : "";
      const double get = themes ? 0 : 2, set = themes ? 0 : 2, show = themes ? 0 : 3;
      const std::vector<std::string> vp = {VL_APP_PATH, "--root", root};
      auto ours = [&](std::vector<std::string> args) {
        args.insert(args.begin(), vp.begin(), vp.end());
        return args;
      };
      const std::vector<Pair> pairs = {
          {"8. get a value vs gsettings get" + with, ours({"get", "VeluminePrefs", "LSEnabled"}),
           {"gsettings", "get", kSchema, "ls-enabled"}, {}, {}, get},
          {"8. set a value vs gsettings set" + with, ours({"set", "VeluminePrefs", "LSEnabled", "off"}),
           {"gsettings", "set", kSchema, "ls-enabled", "false"}, ours({"set", "VeluminePrefs", "LSEnabled", "on"}),
           {"gsettings", "set", kSchema, "ls-enabled", "true"}, set},
          {"8. show the first page vs gsettings list-recursively" + with, ours({"show"}),
           {"gsettings", "list-recursively", kSchema}, {}, {}, show},
      };
      for (const Pair& p : pairs)
        if ((!onDisk || p.title.find(" set ") != std::string::npos) && !comparePair(p)) {
          state.SkipWithError(("could not run " + p.title).c_str());
          return;
        }
    }
  }
}
BENCHMARK(BM_ProgramVsGsettings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

}  // namespace
}  // namespace vl::bench
