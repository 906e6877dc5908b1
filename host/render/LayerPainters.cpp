// Layers of kinds that draw more than a colour and an image.

#include "host/render/StandardPainters.h"

namespace vl::painters {

void gradient(const GradientLayer& layer, PaintContext& context) {
  const auto& colours = layer.colors();
  if (colours.empty()) return;
  Rect b = layer.bounds();
  Point s = layer.startPoint(), e = layer.endPoint();
  cairo_pattern_t* pattern = cairo_pattern_create_linear(s.x * b.width(), s.y * b.height(), e.x * b.width(),
                                                         e.y * b.height());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    double at = colours.size() == 1 ? 0 : static_cast<double>(i) / (colours.size() - 1);
    const Colour& c = colours[i];
    cairo_pattern_add_color_stop_rgba(pattern, at, c.red(), c.green(), c.blue(), c.alpha());
  }
  // The gradient fills the layer's shape, rounded corners included.
  context.addRoundedRect(b, layer.cornerRadius());
  cairo_set_source(context.cairo(), pattern);
  cairo_fill(context.cairo());
  cairo_pattern_destroy(pattern);
}

}  // namespace vl::painters
