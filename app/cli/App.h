#pragma once

#include <ostream>

namespace vl::app {

// The velumine-prefs command line. Returns the exit status: 0 done, 1 a
// failure (a save that did not happen), 2 a bad request (unknown page, row or value).
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vl::app
