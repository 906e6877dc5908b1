/*
 * Walks text one UTF-8 sequence at a time, either escaping what should not be shown or reporting
 * whether there is any. Both public functions advance by the length decode gives and apply the
 * same two tests, so isPlainText is true exactly when printable would return the text unchanged.
 */
#include "host/foundation/Printable.h"

#include <cstdint>
#include <cstdio>

namespace vl {

namespace {

// Lies above 0x10FFFF, the highest value decode accepts, so it cannot collide with a real code
// point.
constexpr std::uint32_t kBroken = 0xFFFFFFFF;

// The code point at `i` and its length in bytes; kBroken (length 1) for a
// byte that starts no valid UTF-8 sequence.
std::uint32_t decode(std::string_view s, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(s[i]);
  length = 1;
  if (c < 0x80) return c;
  std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return kBroken;
  std::uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 0x2) return kBroken;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Smallest code point allowed for each length n: C0 AF gives 0x2F, below 0x80, so it is refused
  // as overlong.
  static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBroken;
  // Set only after every check, so a failure leaves 1 and the caller resumes at the next byte.
  length = n;
  return cp;
}

// Controls, and what reorders text or shows as nothing.
bool hidden(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x061C || cp == 0x180E ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
         cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const std::uint32_t cp = decode(text, i, length);
    char buf[16];
    if (cp == kBroken) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += buf;
    } else if (hidden(cp)) {
      // The longest escape, ten characters plus the terminator, fits buf.
      std::snprintf(buf, sizeof buf, cp > 0xFFFF ? "\\U%08x" : "\\u%04x", cp);
      out += buf;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

bool isPlainText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const std::uint32_t cp = decode(text, i, length);
    if (cp == kBroken || hidden(cp)) return false;
    i += length;
  }
  return true;
}

}  // namespace vl
