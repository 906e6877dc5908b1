#pragma once
// Colour codes: "#" and six lower-case hex digits (red, green, blue), no
// alpha. Two readers: stored values are read leniently, as files already
// written rely on; a code a person types is read strictly, so it is either
// the colour meant or refused. Writing is exact.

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

// A typed code: up to two leading "#" (an entry field's own and one typed
// after it), then exactly six hex digits, or three read as the short form
// ("#0f0" is "#00ff00"), either case. Anything else is no colour: reading it
// leniently would store some other colour without a word.
std::optional<Colour> colourFromTypedHexCode(std::string_view code);

// "#rrggbb" in lower case. Each component, taken into 0..1, times 255 and
// truncated, not rounded (0.5 gives 127); alpha is ignored.
std::string hexStringFromColour(const Colour& colour);

}  // namespace vl
