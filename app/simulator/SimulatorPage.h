#pragma once
// The simulator's one page: the screen picture with pointer and keyboard
// input, the device switcher and back button, the dialog's buttons, and
// beside them the page's rows, the settings file and the notifications.
// Its files (page/: the markup, its style and its script modules) are built
// into the program.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/simulator/EmbeddedFile.h"

namespace vl::app {

// The page, carrying what its script needs from the server: the session's
// token, its tab's number (the newest tab drives) and the screen's geometry.
std::string simulatorPage(const std::string& token, std::uint64_t tab);

// One of the files the page loads (its style and script modules), by name;
// null for any other name.
const EmbeddedFile* simulatorPageFile(std::string_view name);

}  // namespace vl::app
