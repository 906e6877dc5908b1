#pragma once
// The host program's exit statuses, and the one place a failure becomes what
// the user reads and the status the program ends with. The commands, the
// script runner and the simulator return failures; the command line reports them.

#include <ostream>
#include <string>

#include "host/foundation/Result.h"

namespace vl::app {

inline constexpr int kOk = 0;          // done
inline constexpr int kFailure = 1;     // asked for rightly, but it did not happen (a save, a picture)
inline constexpr int kBadRequest = 2;  // an unknown page, row, value or option

inline Failure badRequest(std::string reason) { return Failure{std::move(reason), FailureKind::BadRequest}; }

// A failure whose words were printed already where they belong (a script's
// failing line, `watch` saying it timed out): it gives its status, and nothing more is said.
inline Failure told(FailureKind kind = FailureKind::Failed) { return Failure{{}, kind}; }

// The same failure as sound work that failed, whatever the inner call made of
// it, its reason after `lead`:
//   VL_TRY(asFailure(picture.writePng(path), "could not write "));
template <class T>
Result<T> asFailure(Result<T> result, const std::string& lead = {}) {
  if (result.ok()) return result;
  return Failure{lead + result.reason()};
}

template <class T>
int exitStatus(const Result<T>& result) {
  if (result.ok()) return kOk;
  return result.kind() == FailureKind::BadRequest ? kBadRequest : kFailure;
}

// Prints a failure's reason as the program words errors ("error: ..."), unless
// it was told already, and gives the exit status it means.
template <class T>
int report(const Result<T>& result, std::ostream& err) {
  if (!result.ok() && !result.reason().empty()) err << "error: " << result.reason() << '\n';
  return exitStatus(result);
}

}  // namespace vl::app
