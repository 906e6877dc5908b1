#pragma once
// The host program's exit statuses, shared by the commands, the script runner
// and the parts that run a command's work and say how it ended.

namespace vl::app {

inline constexpr int kOk = 0;          // done
inline constexpr int kFailure = 1;     // asked for rightly, but it did not happen (a save, a picture)
inline constexpr int kBadRequest = 2;  // an unknown page, row, value or option

}  // namespace vl::app
