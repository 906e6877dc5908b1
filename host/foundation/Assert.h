#pragma once
// Programmer errors (a call from the wrong thread, an unbalanced stack, a
// handler bound to the wrong class) are checked in debug builds and stop the
// program there; release builds trust the caller. Failures that can really
// happen are not programmer errors: they are returned as a Result.

#ifdef NDEBUG
#define VL_ASSERT(condition, why) ((void)0)
#else
#define VL_ASSERT(condition, why) \
  ((condition) ? (void)0 : ::vl::assertionFailed(#condition, why, __FILE__, __LINE__))
#endif

namespace vl {

// Names the broken promise on standard error and aborts.
[[noreturn]] void assertionFailed(const char* condition, const char* why, const char* file, int line);

}  // namespace vl
