#pragma once

#include <optional>
#include <ostream>

namespace vl::app {

// Prints each change notification on the current device root with the
// settings it changed, until `count` arrived or `timeoutSeconds` passed.
// Returns kOk, or kFailure when fewer than `count` arrived in time.
int watch(std::optional<int> count, std::optional<double> timeoutSeconds, std::ostream& out);

}  // namespace vl::app
