#include "values/HexColour.h"

#include <cmath>
#include <cstdint>

namespace vl {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour that has been through hue, saturation and brightness and back
// can land a few units in the last place below the step it started on
// (0.2 as 0.19999999999999996), and plain truncation would then store the
// code one lower than the user chose. Anything within this much below a
// whole step counts as that step; it is far below any real fraction of a
// step, so 0.5 (127.5) still gives 127.
constexpr double kStepNoise = 1e-9;

unsigned component(double c) {
  if (!(c > 0)) return 0;  // negatives and NaN
  if (c >= 1) return 255;
  return static_cast<unsigned>(c * 255 + kStepNoise);
}

}  // namespace

Colour colourFromHexString(std::optional<std::string_view> hex) {
  if (!hex) return Colour::clear();
  std::string_view s = *hex;
  // Skip the first character, all of it when it takes several bytes.
  std::size_t i = s.empty() ? 0 : 1;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  std::uint32_t n = 0;
  for (int d; i < s.size() && (d = hexDigit(s[i])) >= 0; ++i) n = (n << 4) | static_cast<std::uint32_t>(d);
  return {((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, 1};
}

std::optional<Colour> colourFromTypedHexCode(std::string_view code) {
  std::size_t hashes = 0;
  while (hashes < code.size() && code[hashes] == '#') ++hashes;
  if (hashes > 2) return std::nullopt;
  const std::string_view digits = code.substr(hashes);
  if (digits.size() != 6 && digits.size() != 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : digits) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    // The short form doubles each digit: "f" is "ff".
    n = digits.size() == 3 ? (n << 8) | static_cast<std::uint32_t>(d * 0x11) : (n << 4) | static_cast<std::uint32_t>(d);
  }
  return Colour{((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, 1};
}

std::string hexStringFromColour(const Colour& colour) {
  const std::uint32_t n = component(colour.red()) << 16 | component(colour.green()) << 8 | component(colour.blue());
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "#000000";
  for (int k = 0; k < 6; ++k) out[6 - k] = digits[(n >> (4 * k)) & 0xF];
  return out;
}

}  // namespace vl
