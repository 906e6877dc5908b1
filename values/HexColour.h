#pragma once
// Stored colour values: "#" and six lower-case hex digits (red, green, blue),
// no alpha. Reading is lenient, writing is exact.

#include <optional>
#include <string>
#include <string_view>

#include "host/ui/Colour.h"

namespace vl {

// No value: the clear colour. Otherwise an opaque colour from the hex digits
// that follow the first character (whatever that is; "#" is expected): the
// longest run of them, of either case, with only the last six counting, so
// " 12" is blue 0x12. No digit there (an empty string, "#", "#zz", "# 12",
// "#0x12" reading "0") gives black.
Colour colourFromHexString(std::optional<std::string_view> hex);

// "#rrggbb" in lower case. Each component, taken into 0..1, times 255 and
// truncated, not rounded (0.5 gives 127); alpha is ignored.
std::string hexStringFromColour(const Colour& colour);

}  // namespace vl
