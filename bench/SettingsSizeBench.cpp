// Storing one setting and showing a page's values from settings files of
// 1,000, 10,000 and 100,000 keys, against libplist parsing and writing the
// same file in the same run: the cost must follow the file's size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "base/DMVLPSListController.h"
#include "bench/Goals.h"
#include "bench/InTurns.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ResourceList.h"
#include "host/ui/HostEnvironment.h"

namespace vl::bench {
namespace {

// A device root whose settings file holds the offsets page's keys among
// `keys` entries in all (strings, integers, reals, booleans), written as the
// store writes a new file.
class SizedFixture {
 public:
  explicit SizedFixture(int keys) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-bench-size-XXXXXX").string();
    root = mkdtemp(pattern.data());
    FileSystem::makeDirectories(root + "/User/Library/Preferences");
    path = root + "/User/Library/Preferences/com.mirthwick.velumine.plist";
    auto list = ResourceList::load(VL_BUNDLE_SOURCE, "OffsetPrefs", nullptr);
    Dictionary settings;
    if (list) {
      for (auto& row : list->rows) {
        const std::string* key = row->propertyForKey("key").asString();
        if (!key) continue;
        settings[*key] = row->propertyForKey("default");
        if (*key == "LSArtworkSize") setRow = row->clone();
        rows.push_back(std::move(row));
      }
    }
    for (int i = 0; static_cast<int>(settings.size()) < keys; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "filler%06d", i);
      switch (i % 4) {
        case 0: settings[name] = Value("#34aadc"); break;
        case 1: settings[name] = Value(i); break;
        case 2: settings[name] = Value(i * 0.5); break;
        default: settings[name] = Value(i % 3 == 0); break;
      }
    }
    (void)PlistFile::write(path, settings);
  }
  ~SizedFixture() { std::filesystem::remove_all(root); }

  std::string root, path;
  std::vector<std::unique_ptr<PSSpecifier>> rows;  // the offsets page's rows with a key
  std::unique_ptr<PSSpecifier> setRow;
};

SizedFixture& fixtureOf(int keys) {
  static std::map<int, std::unique_ptr<SizedFixture>> made;
  auto& f = made[keys];
  if (!f) f = std::make_unique<SizedFixture>(keys);
  return *f;
}

class NoFlush : public FileOps {
 public:
  int fsync(int) override { return 0; }
};

// libplist doing the whole job on the same file: read it, parse it, write
// it out again to a file of its own (no flush).
void libplistParseAndWrite(const SizedFixture& f) {
  static std::string buf;
  int in = open(f.path.c_str(), O_RDONLY);
  struct stat st {};
  fstat(in, &st);
  buf.resize(static_cast<std::size_t>(st.st_size));
  ssize_t n = read(in, buf.data(), buf.size());
  close(in);
  plist_t p = nullptr;
  plist_from_xml(buf.data(), static_cast<uint32_t>(std::max<ssize_t>(n, 0)), &p);
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(p, &xml, &len);
  const std::string temp = f.path + ".baseline.tmp";
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  benchmark::DoNotOptimize(write(out, xml, len));
  close(out);
  rename(temp.c_str(), (f.path + ".baseline").c_str());
  plist_to_xml_free(xml);
  plist_free(p);
}

template <class Figure>
void againstLibplist(benchmark::State& state, const SizedFixture& f, Figure figure) {
  inTurns(state, figure, [&] { libplistParseAndWrite(f); });
}

// Storing one setting through the pane's page, flushes off.
void BM_SetBySize(benchmark::State& state) {
  SizedFixture& f = fixtureOf(static_cast<int>(state.range(0)));
  HostEnvironment host({.root = f.root});
  NoFlush ops;
  FileOps::install(&ops);
  DMVLPSListController page;
  int i = 0;
  againstLibplist(state, f, [&] { page.setPreferenceValue(Value(100 + (++i % 200)), *f.setRow); });
  FileOps::install(nullptr);
}
BENCHMARK(BM_SetBySize)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// What `show` reads: the value of every row of the offsets page, one read
// of the file each.
void BM_ShowBySize(benchmark::State& state) {
  SizedFixture& f = fixtureOf(static_cast<int>(state.range(0)));
  HostEnvironment host({.root = f.root});
  DMVLPSListController page;
  againstLibplist(state, f, [&] {
    for (auto& row : f.rows) benchmark::DoNotOptimize(page.readPreferenceValue(*row));
  });
}
BENCHMARK(BM_ShowBySize)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

// What bounds a write of the whole file: its bytes read and written to a
// file of their own, renamed over it (no flush), with nothing else.
void BM_CopyBySize(benchmark::State& state) {
  SizedFixture& f = fixtureOf(static_cast<int>(state.range(0)));
  static std::string buf;
  const std::string temp = f.path + ".copy.tmp", copy = f.path + ".copy";
  for (auto _ : state) {
    int in = open(f.path.c_str(), O_RDONLY);
    struct stat st {};
    fstat(in, &st);
    buf.resize(static_cast<std::size_t>(st.st_size));
    benchmark::DoNotOptimize(read(in, buf.data(), buf.size()));
    close(in);
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(write(out, buf.data(), buf.size()));
    close(out);
    rename(temp.c_str(), copy.c_str());
  }
}
BENCHMARK(BM_CopyBySize)->Arg(10000)->Arg(100000)->Repetitions(3)->ReportAggregatesOnly(true);

bool registerGoals() {
  for (const char* what : {"Set", "Show"}) {
    const std::string name = std::string("BM_") + what + "BySize/";
    const std::string verb = std::string(what) == "Set" ? "set a value" : "show a page's values";
    for (const char* keys : {"1000", "10000", "100000"}) {
      std::string shown = std::string(keys) == "1000" ? "1,000" : std::string(keys) == "10000" ? "10,000" : "100,000";
      addGoal({"7. " + verb + ", " + shown + " keys, vs libplist parse + write", name + keys + ":figure",
               name + keys + ":baseline", 2.0, "<= 2x"});
    }
    addGoal({"7. " + verb + ", 100,000 keys vs 10,000 keys", name + "100000:figure", name + "10000:figure", 12.0,
             "<= 12x"});
  }
  addGoal({"7. (bound) the file's bytes read and written alone, 100,000 vs 10,000", "BM_CopyBySize/100000",
           "BM_CopyBySize/10000", 0, "", true});
  return true;
}
const bool registered = registerGoals();

}  // namespace
}  // namespace vl::bench
