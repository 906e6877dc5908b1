#pragma once
// Pages opened again after the pane's files changed under them, as the host
// opens them on the next visit: fresh page objects that read their resource
// lists, pictures and themes anew.

#include <cstddef>
#include <functional>

#include "host/prefs/PSListController.h"
#include "host/ui/NavigationController.h"

namespace vl::app {

// Opens the pages on `navigation` from position `from` up again (`openRoot`
// makes the first page, emptying the stack, when `from` is 0). Each is found by
// the row that opened it on the fresh page below, and keeps where its table
// was scrolled to; where that row is gone, or now leads to another class,
// the pages above it stay closed. Returns how many pages the stack holds now.
std::size_t reopenPages(NavigationController& navigation, std::size_t from,
                        const std::function<PSListController&()>& openRoot);

}  // namespace vl::app
