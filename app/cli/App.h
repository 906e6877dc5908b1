#pragma once

#include <ostream>

namespace vl::app {

// The velumine-prefs command line. Returns the exit status (ExitCodes.h): kOk,
// kFailure (a save that did not happen), kBadRequest (unknown page, row or value).
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vl::app
