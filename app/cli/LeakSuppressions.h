#pragma once
// Fontconfig (under cairo's text) keeps allocations it never frees; the leak
// checker of a sanitizer build is told to let them be, so it still reports
// ours. It defines the checker's hook, so a program includes it in one source
// file only: velumine-prefs in main.cpp, the test program in
// tests/support/LeakSuppressions.cpp, the faulty host in its main.cpp, each
// fuzz target through fuzz/FuzzDevice.h. The benchmarks go without it.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
