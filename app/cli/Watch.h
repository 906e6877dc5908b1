#pragma once

#include <optional>
#include <ostream>

#include "host/foundation/Result.h"

namespace vl::app {

// Prints each change notification on the current device root with the
// settings it changed, until `count` arrived or `timeoutSeconds` passed on the
// clock. Posts that never reached the watcher (it was stopped, or too slow)
// are told as "missed N notifications" with what changed meanwhile, and count
// towards `count`. With `json`, every line is one JSON object. Fails when
// fewer than `count` arrived in time, having said so (told).
Status watch(std::optional<int> count, std::optional<double> timeoutSeconds, bool json, std::ostream& out);

}  // namespace vl::app
