// Labels, images and controls, drawn as the platform draws them.

#include <algorithm>

#include "host/render/Appearance.h"
#include "host/render/StandardPainters.h"

namespace vl::painters {

namespace {

// The colour for controls that have no tint of their own to report.
Colour tintOf(const View& view) { return view.tintColor().value_or(appearance::kSystemBlue); }

}  // namespace

// Plain text is one aligned line in the label's font. Attributed text takes two passes, one to
// measure all the runs and one to draw them, because alignment needs the whole width and the
// baseline needs the tallest run.
void label(const Label& view, PaintContext& context) {
  if (view.text().empty()) return;
  TextPainter& text = context.text();
  Colour plain = view.textColor().value_or(Colour::black());
  if (!view.attributedText()) {
    text.setFont(view.font());
    text.drawLine(view.text(), view.bounds(), view.textAlignment(), plain);
    return;
  }
  // Runs side by side on one baseline, placed as one line by the alignment.
  const auto& runs = view.attributedText()->runs();
  double width = 0, ascent = 0, descent = 0;
  for (const TextRun& run : runs) {
    text.setFont(run.font);
    width += text.width(run.text);
    ascent = std::max(ascent, text.ascent());
    // What remains of the line height below the baseline. Ascent and descent are maximised
    // separately, since they may come from different runs.
    descent = std::max(descent, text.lineHeight() - text.ascent());
  }
  Rect b = view.bounds();
  double x = view.textAlignment() == TextAlignment::Left     ? 0
             : view.textAlignment() == TextAlignment::Center ? (b.width() - width) / 2
                                                             : b.width() - width;
  // Centres the line's full height: with a middle of 20, ascent 12 and descent 4 the baseline is
  // 24, and the line covers 12 to 28.
  double baseline = b.midY() + (ascent - descent) / 2;
  cairo_save(context.cairo());
  cairo_rectangle(context.cairo(), 0, 0, b.width(), b.height());
  cairo_clip(context.cairo());
  for (const TextRun& run : runs) {
    // Set again for each run, as the measuring pass leaves the last run's font behind. A run
    // without a colour takes the label's.
    text.setFont(run.font);
    text.drawAt(run.text, {x, baseline}, run.color.value_or(plain));
    x += text.width(run.text);
  }
  cairo_restore(context.cairo());
}

// Works out the rectangle for the content mode and draws the image into it. The rectangle can
// extend past the view's bounds, and nothing here clips it.
void imageView(const ImageView& view, PaintContext& context) {
  const auto& image = view.image();
  if (!image) return;
  Rect b = view.bounds();
  Size s = image->size();
  // Keeps the divisions below from dividing by zero.
  if (s.width <= 0 || s.height <= 0) return;
  Rect into = b;
  switch (view.contentMode()) {
    case ContentMode::ScaleToFill: break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Fit takes the smaller ratio, fill the larger. A 200 by 50 image in a 100 by 100 view fits
      // at 0.5 as 100 by 25, and fills at 2 as 400 by 100 with 150 hanging over on either side.
      double fit = view.contentMode() == ContentMode::ScaleAspectFit
                       ? std::min(b.width() / s.width, b.height() / s.height)
                       : std::max(b.width() / s.width, b.height() / s.height);
      double w = s.width * fit, h = s.height * fit;
      into = {b.midX() - w / 2, b.midY() - h / 2, w, h};
      break;
    }
    case ContentMode::Center: into = {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height}; break;
  }
  context.drawImage(*image, into);
}

void button(const Button& view, PaintContext& context) {
  std::string title = view.title();
  if (title.empty()) return;
  // An explicit title colour wins; without one, a system button takes the tint and other types are
  // white. Being disabled overrides all of these.
  Colour colour = view.titleColor().value_or(view.buttonType() == ButtonType::System ? tintOf(view)
                                                                                    : Colour::white(1));
  if (!view.enabled()) colour = appearance::kDisabledText;
  context.text().setFont(Font::systemFontOfSize(15));
  context.text().drawLine(title, view.bounds(), TextAlignment::Center, colour);
}

void toggle(const Switch& view, PaintContext& context) {
  // Always the platform's size, centred in the frame it was given.
  constexpr double w = Switch::kWidth, h = Switch::kHeight, knob = 27;
  Rect b = view.bounds();
  Rect track(b.midX() - w / 2, b.midY() - h / 2, w, h);
  // Mid-slide the track's colour follows the knob.
  const double on = view.knobPosition();
  if (on < 1) {
    context.fillRect(track, appearance::kSwitchOffBorder, h / 2);
    context.fillRect({track.x() + 1.5, track.y() + 1.5, w - 3, h - 3}, Colour::white(1), h / 2 - 1.5);
  }
  if (on > 0) {
    const Colour& green = appearance::kSwitchOn;
    context.fillRect(track, green.withAlpha(green.alpha() * on), h / 2);
  }
  double x = track.x() + 2 + (w - 4 - knob) * on;
  Rect k(x, track.y() + 2, knob, knob);
  context.softShadow(k, knob / 2, 1.5, 2, 0.25);
  context.fillRect(k, Colour::white(1), knob / 2);
  if (!view.enabled()) context.fillRect(track, Colour::white(1, 0.5), h / 2);
}

void slider(const Slider& view, PaintContext& context) {
  constexpr double thumb = 28, track = 2;
  Rect b = view.bounds();
  float lo = view.minimumValue(), hi = view.maximumValue();
  // Equal limits would divide by zero, so the thumb stays at the start; a value outside the limits
  // is held at the nearer end.
  double fraction = hi == lo ? 0 : std::clamp((view.value() - lo) / static_cast<double>(hi - lo), 0.0, 1.0);
  // The thumb's centre travels the width less one thumb, so it does not pass the ends. In a view
  // 128 wide, a fraction of 0.25 gives 14 + 100 * 0.25 = 39.
  double x = b.minX() + thumb / 2 + (b.width() - thumb) * fraction;
  double y = b.midY();
  context.fillRect({b.minX(), y - track / 2, b.width(), track}, appearance::kSliderTrack, track / 2);
  // The tinted part ends at the thumb's centre, and the thumb drawn afterwards covers the join.
  context.fillRect({b.minX(), y - track / 2, x - b.minX(), track}, tintOf(view), track / 2);
  Rect t(x - thumb / 2, y - thumb / 2, thumb, thumb);
  context.softShadow(t, thumb / 2, 2, 2.5, 0.3);
  context.fillRect(t, Colour::white(1), thumb / 2);
  context.strokeRect(t, appearance::kThumbEdge, context.hairline(), thumb / 2);
}

// Draws a field's text or its placeholder inside `box`, which need not be the field's own bounds.
// A field that is first responder also gets a caret.
void fieldText(const TextField& field, const Rect& box, PaintContext& context) {
  TextPainter& text = context.text();
  text.setFont(Font::systemFontOfSize(15));
  bool empty = field.text().empty();
  const std::string& shown = empty ? field.placeholder() : field.text();
  Colour colour = empty ? appearance::kPlaceholder : Colour::black();
  text.drawLine(shown, box, TextAlignment::Left, colour);
  if (field.isFirstResponder()) {
    // With no text the caret stands at the start, before the placeholder. Otherwise it follows the
    // text as shortened to the box, not its full width, which could lie far outside.
    double x = box.minX() + (empty ? 0 : std::min(box.width() - 2, text.width(text.truncated(shown, box.width()))));
    double h = text.lineHeight() + 2;
    context.fillRect({x + 1, box.midY() - h / 2, 2, h}, tintOf(field), 1);
  }
}

void textField(const TextField& view, PaintContext& context) { fieldText(view, view.bounds(), context); }

void toolbar(const Toolbar& view, PaintContext& context) {
  Rect b = view.bounds();
  // A toolbar with its own background colour is not painted over here; the hairline along the top
  // is drawn either way.
  if (!view.backgroundColor()) context.fillRect(b, appearance::kBarBackground);
  context.fillRect({0, 0, b.width(), context.hairline()}, appearance::kBarHairline);
  TextPainter& text = context.text();
  Colour tint = tintOf(view);
  std::vector<Rect> frames = toolbarItemFrames(view, text);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The frames come back one for each item in the same order, so one index serves both.
    const BarButtonItem& item = view.items()[i];
    text.setFont({Font::kSystemFamily, 17, item.style() == BarButtonItemStyle::Done});
    text.drawLine(item.title(), frames[i], TextAlignment::Left, tint);
  }
}

// Lays the items out from the left, starting at 12 with 20 between them. A first title 30 wide
// puts the second item at 62. The font chosen here must match the one in `toolbar`, or the text
// would not fit its frame.
std::vector<Rect> toolbarItemFrames(const Toolbar& view, TextPainter& text) {
  std::vector<Rect> frames;
  double x = 12;
  for (const BarButtonItem& item : view.items()) {
    text.setFont({Font::kSystemFamily, 17, item.style() == BarButtonItemStyle::Done});
    // An item without a title still gets 24 points, so its frame is not empty.
    double w = item.title().empty() ? 24 : text.width(item.title());
    frames.push_back({x, 0, w, view.bounds().height()});
    x += w + 20;
  }
  return frames;
}

}  // namespace vl::painters
