#pragma once
// Kit values that may be absent (tile size, limits, brightness, alpha) are
// numbers or nothing; they are read as 32-bit floats, and as 0 when absent.

#include <optional>

namespace vl {

using PKNumber = std::optional<double>;

inline float PKFloatValue(const PKNumber& n) { return n ? static_cast<float>(*n) : 0.0f; }

}  // namespace vl
