#pragma once

#include <string>

namespace vl {

struct Font {
  // The phone's system face is a Helvetica; Liberation Sans has the same
  // advance widths, so titles fit where they fit on the phone.
  static constexpr const char* kSystemFamily = "Liberation Sans";
  // Drawn instead for text the system face has no glyph for (arrows, keys).
  static constexpr const char* kFallbackFamily = "DejaVu Sans";

  std::string family = kSystemFamily;
  double size = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;

  // The platform's text face at a size.
  static Font systemFontOfSize(double size) { return {kSystemFamily, size, false}; }
  static Font boldSystemFontOfSize(double size) { return {kSystemFamily, size, true}; }
};

}  // namespace vl
