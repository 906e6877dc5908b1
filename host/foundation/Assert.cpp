/*
 * Reports a failed VL_ASSERT and ends the process; abort() runs no destructors or atexit handlers.
 */
#include "host/foundation/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace vl {

void assertionFailed(const char* condition, const char* why, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, why, condition);
  std::abort();
}

}  // namespace vl
