// Reading and writing one setting, against libplist doing the same work directly.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/DMVLPSListController.h"
#include "bench/Goals.h"
#include "bench/InTurns.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ResourceList.h"
#include "host/ui/HostEnvironment.h"

namespace vl::bench {
namespace {

// A device root whose settings file holds every key the pane's resource lists
// use, each with its row's default (or a colour code), as a long-used device has.
class Fixture {
 public:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    FileSystem::makeDirectories(root + "/User/Library/Preferences");
    path = root + "/User/Library/Preferences/com.mirthwick.velumine.plist";
    Dictionary settings;
    for (const auto& entry : std::filesystem::directory_iterator(VL_BUNDLE_SOURCE)) {
      std::string name = entry.path().filename().string();
      if (name.size() < 12 || name.substr(name.size() - 11) != "Prefs.plist") continue;
      auto list = ResourceList::load(VL_BUNDLE_SOURCE, name.substr(0, name.size() - 6), nullptr);
      if (!list) continue;
      for (auto& row : list->rows) {
        const std::string* key = row->propertyForKey("key").asString();
        if (!key) continue;
        Value v = row->propertyForKey("default");
        settings[*key] = v.isNone() ? Value("#34aadc") : v;
        if (!this->row) this->row = row->clone();
        if (*key == "LSArtworkSize") this->row = row->clone();
      }
    }
    (void)PlistFile::write(path, settings);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  ~Fixture() { std::filesystem::remove_all(root); }

  std::string root, path, bytes;
  std::unique_ptr<PSSpecifier> row;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The fixture's device root, made current by each benchmark for its run.
HostEnvironment::Options onFixtureRoot() { return {.root = fixture().root}; }

// The same system calls without the flushes, for the measurements that leave them out.
class NoFlush : public FileOps {
 public:
  int fsync(int) override { return 0; }
};


void parseInMemory(const Fixture& f) {
  plist_t p = nullptr;
  plist_from_xml(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), &p);
  benchmark::DoNotOptimize(p);
  plist_free(p);
}

void BM_ReadVsParseInMemory(benchmark::State& state) {
  Fixture& f = fixture();
  HostEnvironment host(onFixtureRoot());
  DMVLPSListController page;
  inTurns(
      state, [&] { benchmark::DoNotOptimize(page.readPreferenceValue(*f.row)); }, [&] { parseInMemory(f); });
}
BENCHMARK(BM_ReadVsParseInMemory)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The system calls of a read alone (open, size, read, close): what a read of
// the file pays beyond parsing bytes already in memory.
void BM_ReadFileAlone(benchmark::State& state) {
  Fixture& f = fixture();
  std::string buffer;
  for (auto _ : state) {
    int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    fstat(fd, &st);
    buffer.resize(static_cast<std::size_t>(st.st_size));
    benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
    close(fd);
  }
}
BENCHMARK(BM_ReadFileAlone)->Repetitions(5)->ReportAggregatesOnly(true);

// What a careful program does by hand with libplist: read, parse, set,
// serialise, write a temporary file, rename (no flush).
void directWrite(const Fixture& f, int value) {
  static std::vector<char> buf(1 << 20);
  const std::string temp = f.path + ".direct.tmp";
  int in = open(f.path.c_str(), O_RDONLY);
  ssize_t n = read(in, buf.data(), buf.size());
  close(in);
  plist_t p = nullptr;
  plist_from_xml(buf.data(), static_cast<uint32_t>(std::max<ssize_t>(n, 0)), &p);
  plist_dict_set_item(p, "LSArtworkSize", plist_new_uint(static_cast<uint64_t>(value)));
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(p, &xml, &len);
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  benchmark::DoNotOptimize(write(out, xml, len));
  close(out);
  rename(temp.c_str(), f.path.c_str());
  plist_to_xml_free(xml);
  plist_free(p);
}

// The page's store, flushes turned off through the file layer, and the direct write in turns.
void BM_WriteVsDirectNoFlush(benchmark::State& state) {
  Fixture& f = fixture();
  HostEnvironment host(onFixtureRoot());
  NoFlush ops;
  FileOps::install(&ops);
  DMVLPSListController page;
  int i = 0;
  inTurns(
      state, [&] { page.setPreferenceValue(Value(100 + (++i % 200)), *f.row); },
      [&] { directWrite(f, 100 + (++i % 200)); });
  FileOps::install(nullptr);
}
BENCHMARK(BM_WriteVsDirectNoFlush)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SetPreferenceValueWithFlush(benchmark::State& state) {
  Fixture& f = fixture();
  HostEnvironment host(onFixtureRoot());
  DMVLPSListController page;
  int i = 0;
  for (auto _ : state) page.setPreferenceValue(Value(100 + (++i % 200)), *f.row);
}
BENCHMARK(BM_SetPreferenceValueWithFlush)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

// The flush's own cost: a file of the settings file's size written and flushed, and its folder flushed.
void BM_FlushAlone(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string temp = f.path + ".flush.tmp";
  const std::string folder = f.path.substr(0, f.path.rfind('/'));
  for (auto _ : state) {
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(out, f.bytes.data(), f.bytes.size()) < 0) state.SkipWithError("write");
    fsync(out);
    close(out);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
  }
}
BENCHMARK(BM_FlushAlone)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

const bool registered =
    addGoal({"1. read a value vs libplist parse in memory", "BM_ReadVsParseInMemory:figure",
             "BM_ReadVsParseInMemory:baseline", 1.25, "<= 1.25x"}) &&
    addGoal({"1. (bound) the read's system calls alone vs libplist parse", "BM_ReadFileAlone",
             "BM_ReadVsParseInMemory:baseline", 0, "", true}) &&
    addGoal({"2a. write a value (no flush) vs direct libplist write", "BM_WriteVsDirectNoFlush:figure",
             "BM_WriteVsDirectNoFlush:baseline", 1.3, "<= 1.3x"}) &&
    addGoal({"2b. write a value (with flush) beside the flush alone", "BM_SetPreferenceValueWithFlush",
             "BM_FlushAlone", 0, "", true});

}  // namespace
}  // namespace vl::bench
