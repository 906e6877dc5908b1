#pragma once
// The simulator's one page: the screen picture with pointer and keyboard
// input, the device switcher and back button, the dialog's buttons, and
// beside them the page's rows, the settings file and the notifications.
// Its text is simulator.html, built into the program.

#include <cstdint>
#include <string>

namespace vl::app {

// The page, carrying the session's token and its tab's number (the newest tab drives).
std::string simulatorPage(const std::string& token, std::uint64_t tab);

}  // namespace vl::app
