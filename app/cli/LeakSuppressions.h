#pragma once
// Include in exactly one source file of each program. Fontconfig (under
// cairo's text) keeps allocations it never frees; the leak checker of a
// sanitizer build is told to let them be, so it still reports ours.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
