#pragma once
// Text from a settings file (or anyone) made safe to print on a terminal:
// control characters (C0, DEL and C1) become \u0001-style escapes, so a stored
// value can neither move the cursor nor rewrite the screen; so do the
// characters that reorder or hide text (bidirectional controls, zero-width
// characters), so none can make one text look like another; bytes that are
// not UTF-8 become \xff-style escapes. Everything else, including other
// UTF-8, is kept.

#include <string>
#include <string_view>

namespace vl {

std::string printable(std::string_view text);

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates) holding
// none of the characters `printable` escapes: text that shows as what it is.
bool isPlainText(std::string_view text);

}  // namespace vl
