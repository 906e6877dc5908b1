// The settings host's grouped table: group titles and footers on the table,
// and on each cell its separators and accessory (disclosure mark, checkmark).

#include <algorithm>
#include <cctype>

#include "host/prefs/PSListItemsController.h"
#include "host/render/Appearance.h"
#include "host/render/StandardPainters.h"

namespace vl::painters {

namespace {

constexpr double kFooterTop = 7, kHeaderBottom = 7, kTextInset = 15;

// The cast to unsigned char matters: toupper does not accept the negative values that bytes above
// 127 can have as plain char.
std::string upper(std::string s) {
  // ASCII only: other characters keep their case rather than be cut apart.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The defaults describe a cell alone in its group, and also serve for a cell that is in no table
// or not among its table's entries.
struct GroupPlace {
  bool first = true, last = true;
};

// Where a cell sits in its group, from the table's entries.
GroupPlace placeOf(const PSTableCell& cell) {
  const auto* table = dynamic_cast<const TableView*>(cell.superview());
  if (!table) return {};
  const auto& entries = table->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].cell != &cell) continue;
    GroupPlace place;
    // An entry without a cell is a group's header, so such a neighbour, or an end of the list,
    // bounds the group. For header, A, B, header, C: A is only first, B is only last, and C is
    // both.
    place.first = i == 0 || entries[i - 1].cell == nullptr;
    place.last = i + 1 == entries.size() || entries[i + 1].cell == nullptr;
    return place;
  }
  return {};
}

// The size is fixed whatever the cell's height. On a cell 320 wide the stroke starts at x = 320 -
// 15 - 8 = 297 and its tip reaches 303.5.
void chevron(const Rect& b, PaintContext& context) {
  double x = b.maxX() - kTextInset - 8, y = b.midY();
  cairo_t* cr = context.cairo();
  cairo_move_to(cr, x, y - 6.5);
  cairo_line_to(cr, x + 6.5, y);
  cairo_line_to(cr, x, y + 6.5);
  context.setColour(appearance::kChevron);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// On a cell 320 wide the tick runs from x = 291 to 305, where the right text inset begins, with
// its low point at 295.5.
void checkmark(const Rect& b, const Colour& colour, PaintContext& context) {
  double x = b.maxX() - kTextInset - 14, y = b.midY();
  cairo_t* cr = context.cairo();
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + 4.5, y + 5);
  cairo_line_to(cr, x + 14, y - 6);
  context.setColour(colour);
  cairo_set_line_width(cr, 2.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A row without a specifier, or whose target is not a list page, is never marked. The choice is by
// value, so rows with equal values are marked together.
bool isChosenItem(const PSTableCell& cell) {
  PSSpecifier* row = cell.specifier();
  auto* page = row ? dynamic_cast<PSListItemsController*>(row->target()) : nullptr;
  return page && page->currentValue() == row->propertyForKey("value");
}

}  // namespace

void table(const TableView& view, PaintContext& context) {
  TextPainter& text = context.text();
  text.setFont(Font::systemFontOfSize(appearance::kGroupTextSize));
  const double width = view.bounds().width() - 2 * kTextInset;
  const auto& entries = view.entries();
  // Rows taken out fade where they were, under the rows that close up over them.
  if (view.rowMotion().running() && view.leavingPicture()) {
    cairo_t* cr = context.cairo();
    const Image& picture = *view.leavingPicture();
    const Point o = view.leavingOrigin();
    for (const TableView::Leaving& gone : view.leaving()) {
      cairo_save(cr);
      cairo_rectangle(cr, gone.frame.x(), gone.frame.y(), gone.frame.width(), gone.frame.height());
      cairo_clip(cr);
      cairo_push_group(cr);
      context.drawImage(picture, {o, picture.size()});
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, 1 - view.rowMotion().progress());
      cairo_restore(cr);
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TableView::Entry& group = entries[i];
    if (group.cell) continue;
    if (!group.row->name().empty()) {
      double h = text.lineHeight();
      Rect line(kTextInset, group.frame.maxY() - kHeaderBottom - h + view.shownOffset(i), width, h);
      text.drawLine(upper(group.row->name()), line, TextAlignment::Left, appearance::kGroupText);
    }
    const std::string* footer = group.row->propertyForKey("footerText").asString();
    if (!footer || footer->empty()) continue;
    // Under the group's last cell (or its header, when it has no cells).
    double bottom = group.frame.maxY();
    std::size_t next = i + 1;
    for (; next < entries.size() && entries[next].cell; ++next) bottom = entries[next].frame.maxY();
    // While rows change, the footer moves with the group after it (the group's
    // own last row may be one that slides into place from elsewhere).
    bottom += view.shownOffset(next < entries.size() ? next : i);
    // The platform's "footerAlignment": 1 centres the text.
    const Value& alignment = group.row->propertyForKey("footerAlignment");
    TextAlignment align = alignment.isNumber() && alignment.integerValue() == 1 ? TextAlignment::Center
                                                                                : TextAlignment::Left;
    text.drawLines(text.wrap(*footer, width), {kTextInset, bottom + kFooterTop, width, 0}, align,
                   appearance::kGroupText);
  }
}

void tableCell(const PSTableCell& cell, PaintContext& context) {
  Rect b = cell.bounds();
  // A finger on a row that acts when tapped greys it, as on the device.
  if (cell.highlighted()) context.fillRect(b, appearance::kCellHighlight);
  GroupPlace place = placeOf(cell);
  double hair = context.hairline();
  // Only the first cell draws a top line; between cells, the bottom line of the upper one is the
  // separator, so no edge is drawn twice.
  if (place.first) context.fillRect({0, 0, b.width(), hair}, appearance::kSeparator);
  // The last line closes the group across the full width, while those between cells start at the
  // inset.
  double inset = place.last ? 0 : appearance::kSeparatorInset;
  context.fillRect({inset, b.height() - hair, b.width() - inset, hair}, appearance::kSeparator);
  switch (cell.type()) {
    case PSCellType::Link:
    case PSCellType::LinkList: chevron(b, context); break;
    case PSCellType::ListItem:
      if (isChosenItem(cell)) checkmark(b, cell.tintColor().value_or(appearance::kSystemBlue), context);
      break;
    default: break;
  }
}

}  // namespace vl::painters
