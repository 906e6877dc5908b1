// The status bar, navigation bars and bar buttons, and the fallback for
// presented screens of kinds without their own painter.

#include <algorithm>
#include <cmath>

#include "host/foundation/FileSystem.h"
#include "host/render/Appearance.h"
#include "host/render/Renderer.h"
#include "host/render/StandardPainters.h"

namespace vl::painters {

namespace {

constexpr double kBarMargin = 8, kItemMargin = 16, kMaxIconHeight = 28;

using appearance::navigationBarHeight;
using appearance::statusBarHeight;

// One fill runs from the top of the screen to the bottom of the navigation bar, so the status bar
// shares its background. The hairline lies inside that height, on its last row.
void barBackground(PaintContext& context, double width) {
  double bottom = statusBarHeight() + navigationBarHeight();
  context.fillRect({0, 0, width, bottom}, appearance::kBarBackground);
  context.fillRect({0, bottom - context.hairline(), width, context.hairline()}, appearance::kBarHairline);
}

// `x` is the left edge of the chevron's space and `midY` the height of its point. The arms reach
// 10.5 to the right, which leaves a gap before the text that callers start at 18. The stroke also
// clears the path, so nothing carries over to the next drawing.
void backChevron(double x, double midY, const Colour& tint, PaintContext& context) {
  cairo_t* cr = context.cairo();
  cairo_move_to(cr, x + 10.5, midY - 10);
  cairo_line_to(cr, x + 1, midY);
  cairo_line_to(cr, x + 10.5, midY + 10);
  context.setColour(tint);
  cairo_set_line_width(cr, 2.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Centred on the bar when it fits there; else centred between the items,
// shortened if even that space is too small.
void title(const std::string& text, double left, double right, PaintContext& context, double width) {
  // `left` and `right` are how far the items reach in from their own edges of the screen, margins
  // included, not x positions.
  TextPainter& t = context.text();
  t.setFont(Font::boldSystemFontOfSize(17));
  double w = t.width(text);
  // Centring on the bar needs equal room on both sides, so the larger item counts twice. With
  // width 320, left 80 and right 50, 88 is reserved a side and a title of up to 144 is centred on
  // the bar.
  double reserved = std::max(left, right) + kBarMargin;
  Rect bar(0, statusBarHeight(), width, navigationBarHeight());
  if (w <= width - 2 * reserved) {
    t.drawLine(text, {reserved, bar.y(), width - 2 * reserved, bar.height()}, TextAlignment::Center,
               Colour::black());
    return;
  }
  // In that example a longer title gets the space from 88 to 262, 174 wide, with its centre moved
  // right of the bar's. The width is held at zero when the items meet.
  double from = left + kBarMargin, to = width - right - kBarMargin;
  t.drawLine(text, {from, bar.y(), std::max(0.0, to - from), bar.height()}, TextAlignment::Center, Colour::black());
}

}  // namespace

// Measures an item just as `barButtonItem` draws it, so layouts and drawing agree. For a titled
// item it also leaves the item's font set on `t`, which `barButtonItem` relies on. A picture that
// cannot be loaded takes no width.
double barButtonItemWidth(const BarButtonItem& item, TextPainter& t) {
  if (item.hasImage()) {
    auto image = Image::fromFile(FileSystem::real(item.imagePath()));
    if (!image) return 0;
    Size s = image->size();
    // Tall pictures shrink to 28 points and keep their shape, so 40 by 56 is 20 wide; smaller ones
    // are not enlarged.
    return s.width * (s.height > kMaxIconHeight ? kMaxIconHeight / s.height : 1);
  }
  t.setFont({Font::kSystemFamily, 17, item.style() == BarButtonItemStyle::Done});
  return t.width(item.title());
}

// `x` is the item's right edge when `alignRight` is set, else its left edge. Returns the width
// taken, from which the bars work out the room left for the title.
double barButtonItem(const BarButtonItem& item, double x, bool alignRight, const Rect& bar, const Colour& tint,
                     PaintContext& context) {
  if (item.hasImage()) {
    // Items name their pictures as the device's paths.
    auto image = Image::fromFile(FileSystem::real(item.imagePath()));
    if (!image) return 0;
    Size s = image->size();
    double fit = s.height > kMaxIconHeight ? kMaxIconHeight / s.height : 1;
    double w = s.width * fit, h = s.height * fit;
    double left = alignRight ? x - w : x;
    context.drawTemplateImage(*image, {left, bar.midY() - h / 2, w, h}, tint);
    return w;
  }
  TextPainter& t = context.text();
  // This call also sets the font for the line drawn next, so it must come first even if the width
  // were known.
  double w = barButtonItemWidth(item, t);
  // The extra point is slack, so a title measured at exactly its own width is not cut short by
  // rounding.
  t.drawLine(item.title(), {alignRight ? x - w : x, bar.minY(), w + 1, bar.height()}, TextAlignment::Left, tint);
  return w;
}

// Paints no background, so it goes over whatever the caller has already put there.
void statusBar(PaintContext& context, double width) {
  if (statusBarHeight() == 0) return;  // hidden on a phone held sideways
  TextPainter& t = context.text();
  Rect bar(0, 0, width, statusBarHeight());
  Colour ink = Colour::black();
  // Signal strength, then the carrier.
  for (int i = 0; i < 5; ++i) context.fillCircle({7.0 + i * 6.5, bar.midY()}, 2.75, ink);
  t.setFont(Font::systemFontOfSize(12));
  t.drawLine("Carrier", {42, 0, 80, statusBarHeight()}, TextAlignment::Left, ink);
  t.setFont(Font::boldSystemFontOfSize(12));
  t.drawLine("9:41 AM", bar, TextAlignment::Center, ink);
  // A full battery, and its level.
  Rect battery(width - 6 - 24.5, bar.midY() - 5.5, 22, 11);
  context.strokeRect(battery, ink, 1, 2.5);
  context.fillRect({battery.x() + 2, battery.y() + 2, battery.width() - 4, battery.height() - 4}, ink, 1);
  // The terminal on the battery's right end. At width 320 the body runs from 289.5 to 311.5 and
  // this from 312 to 313.5.
  context.fillRect({battery.maxX() + 0.5, bar.midY() - 2, 1.5, 4}, ink, 0.75);
  t.setFont(Font::systemFontOfSize(12));
  // The box ends 4 points left of the battery, and right alignment puts the text against that end.
  t.drawLine("100%", {battery.x() - 50, 0, 46, statusBarHeight()}, TextAlignment::Right, ink);
}

// Works out where the bar's items go without drawing them; `navigationBar` draws the way back from
// the same result. Without a top controller the layout comes back empty, and `back` is set only
// when there is a page to return to.
NavigationBarLayout navigationBarLayout(NavigationController& navigation, TextPainter& t, double width) {
  NavigationBarLayout l;
  ViewController* top = navigation.topViewController();
  if (!top) return l;
  Rect bar(0, statusBarHeight(), width, navigationBarHeight());
  const auto& stack = navigation.viewControllers();
  if (BarButtonItem* item = top->navigationItem().rightBarButtonItem()) {
    double w = barButtonItemWidth(*item, t);
    l.right = Rect(width - kItemMargin - w, bar.y(), w, bar.height());
  }
  if (stack.size() > 1) {
    // The page below names the way back, unless its title would crowd the bar;
    // then the way back reads "Back", and if the page's title still does not
    // fit beside it, the chevron stands alone.
    t.setFont(Font::boldSystemFontOfSize(17));
    // The page's title is measured in bold, as it is drawn; the font then changes, because the way
    // back is drawn in the regular weight. The painter holds one font at a time, so these steps
    // cannot be swapped.
    const double titleWidth = t.width(top->navigationItem().title());
    const double right = l.right ? kItemMargin + l.right->width() : 0;
    t.setFont(Font::systemFontOfSize(17));
    std::string back = stack[stack.size() - 2]->navigationItem().title();
    // A third of a 320 wide bar is about 107 points; a longer name, or none, is replaced before
    // the fitting starts.
    if (back.empty() || t.width(back) > width / 3) back = "Back";
    // The loop stops at the first candidate that leaves room, and the empty one comes last, so it
    // stays when nothing fits. At width 320 with no right item, a "Back" 36 wide reaches 8 + 18 +
    // 36 = 62 and leaves 320 - 62 - 16 = 242 for the title.
    for (const std::string& candidate : {back, std::string("Back"), std::string()}) {
      l.backTitle = candidate;
      double left = kBarMargin + 18 + t.width(candidate);
      if (titleWidth <= width - right - left - 2 * kBarMargin) break;
    }
    // Covers the chevron's 18 points as well as the words, at the bar's full height.
    l.back = Rect(kBarMargin, bar.y(), 18 + t.width(l.backTitle), bar.height());
  }
  return l;
}

// An empty title leaves its side unset. The left item is measured as Plain and the right as Done;
// `simpleBar` must build its items with the same styles, or the frames and the drawn text would
// differ in width.
SimpleBarLayout simpleBarLayout(const std::string& leftTitle, const std::string& rightTitle, TextPainter& t,
                                double width) {
  SimpleBarLayout l;
  Rect bar(0, statusBarHeight(), width, navigationBarHeight());
  if (!leftTitle.empty()) {
    double w = barButtonItemWidth(BarButtonItem(leftTitle, BarButtonItemStyle::Plain, nullptr), t);
    l.left = Rect(kItemMargin, bar.y(), w, bar.height());
  }
  if (!rightTitle.empty()) {
    double w = barButtonItemWidth(BarButtonItem(rightTitle, BarButtonItemStyle::Done, nullptr), t);
    l.right = Rect(width - kItemMargin - w, bar.y(), w, bar.height());
  }
  return l;
}

// The background is painted even when there is no top controller. The items go before the title,
// because their widths decide where it can be centred.
void navigationBar(NavigationController& navigation, const Colour& tint, PaintContext& context, double width) {
  barBackground(context, width);
  ViewController* top = navigation.topViewController();
  if (!top) return;
  Rect bar(0, statusBarHeight(), width, navigationBarHeight());
  NavigationBarLayout l = navigationBarLayout(navigation, context.text(), width);
  double left = 0, right = 0;
  if (l.back) {
    TextPainter& t = context.text();
    t.setFont(Font::systemFontOfSize(17));
    backChevron(l.back->x(), bar.midY(), tint, context);
    double textX = l.back->x() + 18;
    t.drawLine(l.backTitle, {textX, bar.minY(), t.width(l.backTitle) + 1, bar.height()}, TextAlignment::Left, tint);
    // The right edge of the way back already includes its margin, so it is measured from the
    // screen's edge as `title` expects.
    left = l.back->maxX();
  }
  // The item is placed by its right edge, and the width it returns plus the margin is the room it
  // takes from that side.
  if (BarButtonItem* item = top->navigationItem().rightBarButtonItem())
    right = kItemMargin + barButtonItem(*item, width - kItemMargin, true, bar, tint, context);
  title(top->navigationItem().title(), left, right, context, width);
}

// The bar for screens without a navigation stack: the same background and title rules, with a
// plain item on the left and a bold one on the right, either left out when its text is empty.
void simpleBar(const std::string& text, const std::string& leftTitle, const std::string& rightTitle,
               const Colour& tint, PaintContext& context, double width) {
  barBackground(context, width);
  Rect bar(0, statusBarHeight(), width, navigationBarHeight());
  SimpleBarLayout l = simpleBarLayout(leftTitle, rightTitle, context.text(), width);
  double left = 0, right = 0;
  if (l.left)
    left = kItemMargin + barButtonItem(BarButtonItem(leftTitle, BarButtonItemStyle::Plain, nullptr), l.left->x(),
                                       false, bar, tint, context);
  if (l.right)
    right = kItemMargin + barButtonItem(BarButtonItem(rightTitle, BarButtonItemStyle::Done, nullptr),
                                        l.right->maxX(), true, bar, tint, context);
  title(text, left, right, context, width);
}

// The content is drawn before the bars, clipped to the area below them. Clip and shift are undone
// before the bars are drawn, since those are placed in screen coordinates.
void presentedController(ViewController& controller, PaintContext& context, const Rect& screen) {
  context.fillRect(screen, Colour::white(1));
  View& view = controller.view();
  Renderer::prepare(view);
  cairo_save(context.cairo());
  double top = statusBarHeight() + navigationBarHeight();
  cairo_rectangle(context.cairo(), 0, top, screen.width(), screen.height() - top);
  cairo_clip(context.cairo());
  // The view's own y is taken out of the shift: bars 64 high and a view at y 20 give 44, so its
  // position in its parent is not added to the bars' height.
  cairo_translate(context.cairo(), 0, top - view.frame().y());
  context.renderer().drawView(view, context);
  cairo_restore(context.cairo());
  Colour tint = view.tintColor().value_or(appearance::kSystemBlue);
  simpleBar(controller.title(), "Cancel", "", tint, context, screen.width());
  statusBar(context, screen.width());
}

}  // namespace vl::painters
