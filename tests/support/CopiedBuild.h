#pragma once
// A copy of the built program with a share folder of its own, so a test can
// change "the build's" bundle (as a new build would) without touching the
// real one. The program finds its bundle beside itself.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace vl::test {

class CopiedBuild {
 public:
  CopiedBuild() {
    namespace fs = std::filesystem;
    const fs::path app = VL_APP_PATH;
    const fs::path build = app.parent_path().parent_path();
    fs::create_directories(dir_.file("bin"));
    fs::copy_file(app, program());
    fs::create_directory_symlink(build / "lib", dir_.file("lib"));
    fs::copy(build / "share", dir_.file("share"), fs::copy_options::recursive);
  }

  std::string program() const { return dir_.file("bin/velumine-prefs"); }
  std::string bundleFile(const std::string& name) const {
    return dir_.file("share/velumine/VeluminePrefs.bundle/" + name);
  }
  std::string moduleBytes() const { return dir_.read("share/velumine/VeluminePrefs.bundle/VeluminePrefs"); }
  // A new build: the module with bytes appended (a loader ignores what
  // follows the sections) and a resource list one line longer.
  void makeNewBuild(int n) const {
    std::ofstream(bundleFile("VeluminePrefs"), std::ios::binary | std::ios::app) << "build " << n;
    std::ofstream(bundleFile("OffsetPrefs.plist"), std::ios::app) << "\n";
  }

 private:
  TempDir dir_;
};

}  // namespace vl::test
