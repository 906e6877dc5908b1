#pragma once
// Sets text with cairo's own font selection (the system face, from the
// system's fonts): measures it, breaks it into lines, shortens it with an
// ellipsis, and draws it in a box. Text with a character the system face lacks
// is set whole in the fallback face, which covers far more, so no box is drawn
// where a glyph should be. Sizes are in points, like everything drawn on a canvas.

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/ui/Colour.h"
#include "host/ui/Geometry.h"
#include "host/ui/Label.h"

namespace vl {

class TextPainter {
 public:
  explicit TextPainter(cairo_t* cairo) : cairo_(cairo) {}
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Chooses the face and size later calls measure and draw with.
  void setFont(const Font& font);
  double width(std::string_view text) const;
  // From the top of a line to its baseline, and the whole line's height.
  double ascent() const;
  double lineHeight() const;

  // Lines no wider than `width`, broken at spaces, within words only where a
  // word alone is too wide; explicit newlines are kept.
  std::vector<std::string> wrap(std::string_view text, double width) const;
  // The text, cut at the end with "…" so that it fits `width`.
  std::string truncated(std::string_view text, double width) const;

  // One line in `box`, centred vertically, cut to fit the box's width.
  void drawLine(std::string_view text, const Rect& box, TextAlignment alignment, const Colour& colour) const;
  // Lines from the top of `box`, one under another, each aligned in the box.
  // Returns the height used.
  double drawLines(const std::vector<std::string>& lines, const Rect& box, TextAlignment alignment,
                   const Colour& colour) const;
  // One line with its baseline at `origin` (the left end), as it is.
  void drawAt(std::string_view text, Point origin, const Colour& colour) const;

 private:
  // Puts on the cairo context the face that has every glyph of `text`.
  void useFaceFor(std::string_view text) const;

  cairo_t* cairo_;
  cairo_font_face_t* face_ = nullptr;
  cairo_font_face_t* fallback_ = nullptr;
};

}  // namespace vl
