#pragma once
// The host program's exit statuses, shared by the commands, the script runner
// and the parts that run a command's work and say how it ended.

#include <ostream>

#include "host/foundation/Result.h"

namespace vl::app {

inline constexpr int kOk = 0;          // done
inline constexpr int kFailure = 1;     // asked for rightly, but it did not happen (a save, a picture)
inline constexpr int kBadRequest = 2;  // an unknown page, row, value or option

inline Failure badRequest(std::string reason) { return Failure{std::move(reason), FailureKind::BadRequest}; }

template <class T>
int exitStatus(const Result<T>& result) {
  if (result.ok()) return kOk;
  return result.kind() == FailureKind::BadRequest ? kBadRequest : kFailure;
}

// Prints a failure's reason as the program words errors ("error: ..."), and
// gives the exit status it means.
template <class T>
int report(const Result<T>& result, std::ostream& err) {
  if (!result.ok()) err << "error: " << result.reason() << '\n';
  return exitStatus(result);
}

}  // namespace vl::app
