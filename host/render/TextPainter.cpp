/*
 * Measures, wraps, shortens and draws text on a cairo context that the caller owns. setFont comes
 * first, as it makes the primary and fallback faces and sets the size on the context; after that,
 * each string gets its face through useFaceFor, both when measured and when drawn, so the two
 * agree. Wrapping and truncation both rest on width. The const methods still change the context's
 * current face.
 */
#include "host/render/TextPainter.h"

#include <algorithm>

namespace vl {

namespace {

// Byte lengths of the characters of a UTF-8 string, so cuts never split one.
std::vector<std::size_t> characterEnds(std::string_view s) {
  // Holds the offset just past each character: "a" followed by an ellipsis gives 1 and 4.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < s.size();) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so three bytes. A byte that
    // leads nothing counts as one, so the loop moves on even in malformed text, and the min below
    // keeps a sequence cut short inside the string.
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    i = std::min(s.size(), i + n);
    ends.push_back(i);
  }
  return ends;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

TextPainter::~TextPainter() {
  if (face_ != nullptr) cairo_font_face_destroy(face_);
  if (fallback_ != nullptr) cairo_font_face_destroy(fallback_);
}

void TextPainter::setFont(const Font& font) {
  const cairo_font_weight_t weight = font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
  // The context holds its own reference to the face it uses, so these can be released before the
  // new one is set.
  if (face_ != nullptr) cairo_font_face_destroy(face_);
  if (fallback_ != nullptr) cairo_font_face_destroy(fallback_);
  face_ = cairo_toy_font_face_create(font.family.c_str(), CAIRO_FONT_SLANT_NORMAL, weight);
  fallback_ = cairo_toy_font_face_create(Font::kFallbackFamily, CAIRO_FONT_SLANT_NORMAL, weight);
  cairo_set_font_face(cairo_, face_);
  cairo_set_font_size(cairo_, font.size);
  // Unhinted metrics: text takes the same room at every scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cairo_, options);
  cairo_font_options_destroy(options);
}

void TextPainter::useFaceFor(std::string_view text) const {
  if (face_ == nullptr) return;
  cairo_set_font_face(cairo_, face_);
  // Plain ASCII stays in the primary face without a glyph lookup. Empty text passes this test too,
  // which is how the callers that pass {} get the primary face back.
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return;
  // Glyph 0 is the face's "missing" box.
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cairo_), 0, 0, text.data(),
                                                           static_cast<int>(text.size()), &glyphs, &count,
                                                           nullptr, nullptr, nullptr);
  // A failed conversion, as on invalid UTF-8, also selects the fallback. The status is tested
  // first, so the glyphs are not read after a failure.
  bool missing = status != CAIRO_STATUS_SUCCESS ||
                 std::any_of(glyphs, glyphs + count, [](const cairo_glyph_t& g) { return g.index == 0; });
  cairo_glyph_free(glyphs);
  if (missing) cairo_set_font_face(cairo_, fallback_);
}

double TextPainter::width(std::string_view text) const {
  if (text.empty()) return 0;
  useFaceFor(text);
  // cairo needs a terminated string, which a string_view does not promise.
  std::string s(text);
  cairo_text_extents_t e;
  cairo_text_extents(cairo_, s.c_str(), &e);
  // The advance rather than the inked width, so spaces at the end count.
  return e.x_advance;
}

double TextPainter::ascent() const {
  useFaceFor({});
  cairo_font_extents_t e;
  cairo_font_extents(cairo_, &e);
  return e.ascent;
}

double TextPainter::lineHeight() const {
  // Metrics come from the primary face, so a line set in the fallback keeps the same height.
  useFaceFor({});
  cairo_font_extents_t e;
  cairo_font_extents(cairo_, &e);
  return e.ascent + e.descent;
}

std::vector<std::string> TextPainter::wrap(std::string_view text, double maxWidth) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Runs at least once, so empty text gives one empty line, and a newline at the end adds another.
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view paragraph = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
      std::size_t space = paragraph.find(' ', i);
      // Doubled spaces give an empty word, which keeps the extra space within a line; at the start
      // of a line it vanishes.
      std::string_view word = paragraph.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
      i = space == std::string_view::npos ? paragraph.size() : space + 1;
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // An empty line takes a word of any width, and the loop below then cuts it.
      if (width(candidate) <= maxWidth || line.empty()) {
        line = std::move(candidate);
      } else {
        lines.push_back(std::move(line));
        line = std::string(word);
      }
      // A word wider than a line alone is broken where it must be.
      while (width(line) > maxWidth) {
        std::vector<std::size_t> ends = characterEnds(line);
        // At least one character is taken each time, so the line gets shorter even when a single
        // character is wider than maxWidth.
        std::size_t cut = ends.front();
        for (std::size_t end : ends) {
          if (width(std::string_view(line).substr(0, end)) > maxWidth) break;
          cut = end;
        }
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
      }
    }
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string TextPainter::truncated(std::string_view text, double maxWidth) const {
  if (width(text) <= maxWidth) return std::string(text);
  // Not even the ellipsis fits: nothing shows, as in a label with no room.
  if (width(kEllipsis) > maxWidth) return {};
  std::vector<std::size_t> ends = characterEnds(text);
  // Stays the answer when not even one character fits beside the ellipsis.
  std::string best(kEllipsis);
  // The longest start that fits with the ellipsis.
  std::size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    // Rounds up so that the range always shrinks: with lo 3 and hi 4, mid is 4, while rounding
    // down would give 3 and repeat forever. It also keeps mid at 1 or more for the index below.
    std::size_t mid = (lo + hi + 1) / 2;
    std::string candidate = std::string(text.substr(0, ends[mid - 1])) + std::string(kEllipsis);
    if (width(candidate) <= maxWidth) {
      best = std::move(candidate);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

void TextPainter::drawAt(std::string_view text, Point origin, const Colour& colour) const {
  if (text.empty()) return;
  useFaceFor(text);
  std::string s(text);
  cairo_set_source_rgba(cairo_, colour.red(), colour.green(), colour.blue(), colour.alpha());
  cairo_move_to(cairo_, origin.x, origin.y);
  cairo_show_text(cairo_, s.c_str());
  // cairo_show_text leaves a current point behind, which the next path could otherwise start from.
  cairo_new_path(cairo_);
}

void TextPainter::drawLine(std::string_view text, const Rect& box, TextAlignment alignment,
                           const Colour& colour) const {
  std::string shown = truncated(text, box.width());
  double w = width(shown);
  // Measuring may have left the fallback face on the context; the baseline is taken from the
  // primary one, so it is the same for every text in a given box.
  useFaceFor({});
  double x = alignment == TextAlignment::Left     ? box.minX()
             : alignment == TextAlignment::Center ? box.midX() - w / 2
                                                  : box.maxX() - w;
  cairo_font_extents_t e;
  cairo_font_extents(cairo_, &e);
  // With ascent 12 and descent 4 in a box centred on y = 20, the baseline is 24 and the line spans
  // 12 to 28.
  double baseline = box.midY() + (e.ascent - e.descent) / 2;
  drawAt(shown, {x, baseline}, colour);
}

double TextPainter::drawLines(const std::vector<std::string>& lines, const Rect& box, TextAlignment alignment,
                              const Colour& colour) const {
  // Each line is centred in a slot 1.15 line heights tall, so the extra space falls half above and
  // half below it.
  double h = lineHeight() * 1.15;
  double y = box.minY();
  for (const std::string& line : lines) {
    drawLine(line, {box.minX(), y, box.width(), h}, alignment, colour);
    y += h;
  }
  return y - box.minY();
}

}  // namespace vl
