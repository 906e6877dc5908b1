// The host program with file-layer faults installed in its own process, for
// the tests that check what a user sees when a save fails. VL_FAULTS holds the
// faults (see FaultyOps.h), VL_FAULTS_PATH the part of the path they apply to.

#include <cstdlib>
#include <iostream>

#include "app/cli/App.h"
#include "app/cli/LeakSuppressions.h"
#include "tests/support/FaultyOps.h"

int main(int argc, char** argv) {
  std::optional<vl::test::FaultyOps> ops;
  if (const char* faults = std::getenv("VL_FAULTS")) {
    ops = vl::test::FaultyOps::parse(faults);
    if (!ops) {
      std::cerr << "faulty host: cannot read VL_FAULTS \"" << faults << "\"\n";
      return 64;
    }
    if (const char* part = std::getenv("VL_FAULTS_PATH")) ops->onlyPathsContaining(part);
    vl::FileOps::install(&*ops);
  }
  const int status = vl::app::run(argc, argv, std::cout, std::cerr);
  // Objects destroyed at exit still close files: not through faults gone by then.
  vl::FileOps::install(nullptr);
  return status;
}
