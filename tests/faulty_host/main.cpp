// The host program with file-layer faults installed in its own process, for
// the tests that check what a user sees when a save fails. VL_FAULTS holds the
// faults (see FaultyOps.h), VL_FAULTS_PATH the part of the path they apply to.
// Or, with VL_COUNT_FILE, what the command opened and looked up is counted
// (see CountingOps.h) and written to that file at the end.

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/cli/App.h"
#include "app/cli/LeakSuppressions.h"
#include "tests/support/CountingOps.h"
#include "tests/support/FaultyOps.h"

int main(int argc, char** argv) {
  vl::test::CountingOps counting;
  const char* countFile = std::getenv("VL_COUNT_FILE");
  if (countFile) vl::FileOps::install(&counting);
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
  if (countFile) {
    std::ofstream out(countFile);
    counting.write(out);
  }
  return status;
}
