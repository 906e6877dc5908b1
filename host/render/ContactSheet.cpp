/*
 * Collects labelled pictures and lays them out in rows on one sheet. Adding a picture shrinks it
 * at once if it will be shown smaller, so large originals are not held by the sheet. Rendering
 * first groups the items into rows and sums their sizes, then makes a canvas of that size and
 * draws the title, pictures and labels. Both stages take their sizes from the same helper, so the
 * sums in the first must match the steps in the second.
 */
#include "host/render/ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "host/render/PaintContext.h"
#include "host/render/Renderer.h"

namespace vl {

namespace {

constexpr double kMargin = 32, kGap = 32, kLabelHeight = 30, kTitleHeight = 48;
const Colour kSheet{0.9, 0.9, 0.92, 1};
const Colour kInk{0.2, 0.2, 0.22, 1};
const Font kTitleFont = Font::boldSystemFontOfSize(26);

}  // namespace

// A missing or empty picture is dropped without a place on the sheet, so `count` can be lower than
// the number of calls.
void ContactSheet::add(std::string label, std::shared_ptr<const Image> picture) {
  if (!picture || picture->pixelWidth() == 0 || picture->pixelHeight() == 0) return;
  Item item{std::move(label), std::move(picture)};
  Size placed = placedSize(item);
  // Kept at the size it is shown at, so a sheet of many large pictures stays small.
  if (placed.height < item.picture->pixelHeight()) {
    // A 640 by 1136 picture at a height of 568 is kept as 320 by 568. Placing it again gives the
    // same size, so `render` does not scale it twice.
    Canvas thumbnail(placed, 1);
    Renderer renderer;
    PaintContext context(thumbnail.cairo(), 1, renderer);
    context.drawImage(*item.picture, {{0, 0}, placed});
    item.picture = thumbnail.image();
  }
  items_.push_back(std::move(item));
}

Size ContactSheet::placedSize(const Item& item) const {
  // Works in pixels and ignores the picture's own scale, since the sheet is one pixel a point. The
  // width is rounded to whole pixels.
  double w = item.picture->pixelWidth(), h = item.picture->pixelHeight();
  if (options_.pictureHeight <= 0 || h <= 0) return {w, h};
  return {std::round(w * options_.pictureHeight / h), options_.pictureHeight};
}

Canvas ContactSheet::render() const {
  const std::size_t columns = std::max<std::size_t>(1, options_.columns);
  // Rows first, to know the sheet's size.
  struct Row {
    // `last` is one past the row's end: 14 pictures in 6 columns make 0 to 6, 6 to 12 and 12 to
    // 14.
    std::size_t first, last;
    double width, height;
  };
  std::vector<Row> rows;
  for (std::size_t i = 0; i < items_.size(); i += columns) {
    Row row{i, std::min(items_.size(), i + columns), 0, 0};
    for (std::size_t j = row.first; j < row.last; ++j) {
      Size s = placedSize(items_[j]);
      row.width += s.width + (j > row.first ? kGap : 0);
      row.height = std::max(row.height, s.height);
    }
    rows.push_back(row);
  }
  double width = 0, height = kMargin + (options_.title.empty() ? 0 : kTitleHeight);
  for (const Row& r : rows) {
    width = std::max(width, r.width);
    height += r.height + kLabelHeight + kGap;
  }
  // The last row has no row below it, so its gap is taken back and the bottom margin added. Two
  // rows of 568 without a title come to 32 + 2 * 630 + 0 = 1292.
  height += kMargin - (rows.empty() ? 0 : kGap);
  // The title is measured before there is a canvas: on a small one of its own.
  Canvas probe({1, 1}, 1);
  TextPainter measure(probe.cairo());
  measure.setFont(kTitleFont);
  width = std::max(width, measure.width(options_.title)) + 2 * kMargin;

  Canvas canvas({width, height}, 1);
  Renderer renderer;
  PaintContext context(canvas.cairo(), 1, renderer);
  TextPainter& text = context.text();
  context.fillRect({0, 0, width, height}, kSheet);
  double y = kMargin;
  if (!options_.title.empty()) {
    text.setFont(kTitleFont);
    text.drawLine(options_.title, {kMargin, y, width - 2 * kMargin, kTitleHeight - 12}, TextAlignment::Left, kInk);
    y += kTitleHeight;
  }
  text.setFont(Font::systemFontOfSize(17));
  for (const Row& r : rows) {
    double x = kMargin;
    for (std::size_t j = r.first; j < r.last; ++j) {
      Size s = placedSize(items_[j]);
      Rect frame({x, y}, s);
      // One pixel larger on all sides and drawn first, so a thin grey edge shows around the
      // picture.
      context.fillRect({x - 1, y - 1, s.width + 2, s.height + 2}, Colour::white(0, 0.35));
      context.drawImage(*items_[j].picture, frame);
      text.drawLine(items_[j].label, {x, frame.maxY(), s.width, kLabelHeight}, TextAlignment::Center, kInk);
      x += s.width + kGap;
    }
    // The same step as in the height sum above; change both together.
    y += r.height + kLabelHeight + kGap;
  }
  return canvas;
}

}  // namespace vl
