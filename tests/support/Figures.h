#pragma once
// A figure a test measured (kills survived, reads without a torn file...),
// printed on a line of its own so scripts/figures.sh can collect it, and kept
// as a property in the test's XML report.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vl::test {

inline void figure(const std::string& name, long long value) {
  std::printf("[figure] %s: %lld\n", name.c_str(), value);
  std::fflush(stdout);
  ::testing::Test::RecordProperty(name, std::to_string(value));
}

}  // namespace vl::test
