#pragma once
// The manual page, made from the command line's own help texts so the two
// never disagree. The build runs `velumine-prefs --man` to write it.

#include <CLI/CLI.hpp>
#include <ostream>

namespace vl::app {

void printManPage(const CLI::App& cli, std::ostream& out);

}  // namespace vl::app
