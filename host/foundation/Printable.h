#pragma once
// Text from a settings file (or anyone) made safe to print on a terminal:
// control characters (C0, DEL and C1) become \u0001-style escapes, so a stored
// value can neither move the cursor nor rewrite the screen. Everything else,
// including other UTF-8, is kept.

#include <string>
#include <string_view>

namespace vl {

std::string printable(std::string_view text);

}  // namespace vl
