/*
 * Builds and places the cells of a settings page. reloadData asks the page for its rows, matches
 * them to existing cells by address, makes the missing cells and fills in the values; placeRows
 * then stacks everything from the top. The view tree owns the cells, while the map and the entries
 * hold plain pointers, so both must be renewed whenever rows or cells go. Taps travel the other
 * way, from cell to table to page.
 */
#include "host/prefs/TableView.h"

#include <algorithm>

#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"

namespace vl {

namespace {

// The host's own cell class for a row type.
std::string_view hostCellClass(PSCellType type) {
  // The other types share the base cell, which tells them apart by the row's type.
  switch (type) {
    case PSCellType::Switch: return "PSSwitchTableCell";
    case PSCellType::Slider: return "PSSliderTableCell";
    default: return "PSTableCell";
  }
}

// Estimates the wrapped lines of a footer, counting each newline-separated part on its own and an
// empty part as one line. At width 320 a line holds (320 - 30) / 7 = 41 characters, so 50
// characters take (50 + 40) / 41 = 2 lines.
int footerLines(const std::string& text, double width) {
  if (text.empty()) return 0;
  // About 7 points a character at the footer size.
  auto perLine = static_cast<std::size_t>(std::max(10.0, (width - 30) / 7));
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t len = (nl == std::string::npos ? text.size() : nl) - start;
    lines += static_cast<int>(std::max<std::size_t>(1, (len + perLine - 1) / perLine));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

TableView::TableView(Rect frame, PSListController& page) : ScrollView(frame), page_(page) {
  setBackgroundColor(Colour(0.937, 0.937, 0.957, 1));
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

std::unique_ptr<PSTableCell> TableView::makeCell(PSSpecifier& row) {
  ClassRegistry& registry = ClassRegistry::shared();
  // reloadData later compares this name with the row's type to decide whether the cell still fits.
  std::string reuse(PSSpecifier::cellTypeName(row.cellType()));
  std::unique_ptr<PSTableCell> cell;
  if (!row.cellClass().empty()) cell = registry.makeCell(row.cellClass(), PSTableCell::kDefaultStyle, reuse, &row);
  // Also the fallback when the registry gives no cell for the class the row asks for.
  if (!cell) cell = registry.makeCell(hostCellClass(row.cellType()), PSTableCell::kDefaultStyle, reuse, &row);
  return cell;
}

PSTableCell* TableView::cellForRow(const PSSpecifier* row) const {
  auto it = cells_.find(row);
  return it == cells_.end() ? nullptr : it->second;
}

void TableView::reloadData() {
  SpecifierList& rows = page_.specifiers();
  std::map<const PSSpecifier*, PSTableCell*> keep;
  // Cells of rows that left the page go with them.
  for (auto& [row, cell] : cells_) {
    // Only addresses are compared, as a row that left the page may already be freed. The row is
    // read below only once it is known to be present.
    bool present = std::any_of(rows.begin(), rows.end(), [r = row](auto& s) { return s.get() == r; });
    // A new row may sit where a freed one was: keep the cell only for its own kind of row.
    if (present && cell->reuseIdentifier() == PSSpecifier::cellTypeName(row->cellType()))
      keep[row] = cell;
    else
      cell->removeFromSuperview();
  }
  // Must come before the loop below, whose cellForRow would otherwise find removed cells.
  cells_ = std::move(keep);

  entries_.clear();
  for (auto& owned : rows) {
    PSSpecifier& row = *owned;
    if (row.cellType() == PSCellType::Group) {
      entries_.push_back({&row, nullptr, {}});
      continue;
    }
    PSTableCell* cell = cellForRow(&row);
    if (!cell) {
      auto made = makeCell(row);
      // A row without a cell gets no entry and takes up no room.
      if (!made) continue;
      cell = addSubview(std::move(made));
      cells_[&row] = cell;
    }
    cell->setValue(page_.valueForSpecifier(row));
    entries_.push_back({&row, cell, {}});
  }
  placeRows();
  setNeedsLayout();
}

// At width 320, a named group with a 50 character footer and two plain rows goes like this: the
// header takes 35 + 20 = 55, the cells stand at 55 and 99 and end at 143, the footer adds 2 * 18
// to reach 179, and the content height is 179 + 35 = 214.
void TableView::placeRows() {
  const double width = bounds().width();
  placedWidth_ = width;
  double y = 0;
  // The footer comes with the group row but stands below the group's cells, so it waits until the
  // next group or the end of the list.
  std::string pendingFooter;
  bool inGroup = false;
  auto closeGroup = [&] {
    if (!inGroup) return;
    y += footerLines(pendingFooter, width) * kFooterLineHeight;
    pendingFooter.clear();
    inGroup = false;
  };
  for (Entry& entry : entries_) {
    PSSpecifier& row = *entry.row;
    if (!entry.cell) {
      closeGroup();
      double header = kGroupSpacing + (row.name().empty() ? 0 : 20);
      entry.frame = {0, y, width, header};
      y += header;
      if (const std::string* f = row.propertyForKey("footerText").asString()) pendingFooter = *f;
      inGroup = true;
      continue;
    }
    // Rows ahead of the first group row form a group with spacing but no header entry.
    if (!inGroup) {
      y += kGroupSpacing;
      inGroup = true;
    }
    double height = row.propertyForKey("height").isNumber() ? row.propertyForKey("height").doubleValue()
                                                             : PSTableCell::kRowHeight;
    entry.cell->setFrame({0, y, width, height});
    entry.frame = entry.cell->frame();
    y += height;
  }
  closeGroup();
  contentHeight_ = y + kGroupSpacing;
  setContentSize({width, contentHeight_});
}

// Cells span the table, so a new width (the device turned) places them again;
// footers may wrap differently.
void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Passes at an unchanged width leave the frames as they are.
  if (bounds().width() != placedWidth_) placeRows();
}

void TableView::clear() {
  for (auto& [row, cell] : cells_) cell->removeFromSuperview();
  cells_.clear();
  entries_.clear();
}

void TableView::didSelectCell(PSTableCell& cell) {
  if (PSSpecifier* row = cell.specifier()) page_.didSelectRow(*row);
}

void TableView::reloadRow(PSSpecifier* row) {
  // Group rows and null have no cell, so the row is dereferenced only when it is on the page.
  if (PSTableCell* cell = cellForRow(row)) cell->setValue(page_.valueForSpecifier(*row));
}

}  // namespace vl
