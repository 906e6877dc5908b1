#pragma once

#include <string>

namespace vl {

struct Font {
  std::string family = "DejaVu Sans";
  double size = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;

  // The platform's text face at a size.
  static Font systemFontOfSize(double size) { return {"DejaVu Sans", size, false}; }
};

}  // namespace vl
