#include "host/prefs/TableView.h"

#include <algorithm>
#include <cstdint>

#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"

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
    bool present = std::any_of(rows.begin(), rows.end(), [r = row](auto& s) { return s.get() == r; });
    // A new row may sit where a freed one was: keep the cell only for its own kind of row.
    if (present && cell->reuseIdentifier() == PSSpecifier::cellTypeName(row->cellType()))
      keep[row] = cell;
    else
      cell->removeFromSuperview();
  }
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
      if (!made) continue;
      cell = addSubview(std::move(made));
      cells_[&row] = cell;
    }
    cell->setValue(page_.valueForSpecifier(row));
    entries_.push_back({&row, cell, {}});
  }
  placeRows();
  if (before_) {
    const std::vector<Placed> before = std::move(*before_);
    before_.reset();
    startMotion(before);
  }
  setNeedsLayout();
}

bool TableView::onScreen() const {
  const NavigationController* stack = page_.navigationController();
  return stack && stack->showsOnScreen(page_);
}

std::string TableView::keyOf(const PSSpecifier& row) const {
  std::string id = row.identifier();
  if (!id.empty()) return "id " + id;
  return "row " + std::to_string(reinterpret_cast<std::uintptr_t>(&row));
}

void TableView::rowsWillChange(bool rowsMayLeave) {
  if (before_) return;
  std::vector<Placed> placed;
  // From where rows are shown now: a change during another's motion goes on from there.
  const bool moving = motion_.running();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const bool appearing = moving && e.cell && appearing_.count(e.cell);
    placed.push_back({keyOf(*e.row), e.frame.offsetBy(0, shownOffset(i)), appearing});
  }
  before_ = std::move(placed);
  // Rows taken out are shown as they were drawn: one picture of the table as it
  // stands, taken only while it is on screen and before its rows go.
  leavingPicture_.reset();
  if (rowsMayLeave && !entries_.empty() && onScreen())
    leavingPicture_ = Application::shared().pictureOf(*this);
  leavingOrigin_ = boundsOrigin();
}

void TableView::startMotion(const std::vector<Placed>& before) {
  offsets_.assign(entries_.size(), 0);
  cellOffsets_.clear();
  appearing_.clear();
  leaving_.clear();
  motion_ = {};
  // A table shown for the first time, or one that is not on screen, just appears.
  if (before.empty() || !onScreen()) return;
  std::map<std::string, std::vector<const Placed*>> was;
  for (const Placed& p : before) was[p.key].push_back(&p);
  std::map<std::string, std::size_t> taken;
  bool moves = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const std::string key = keyOf(*e.row);
    auto it = was.find(key);
    std::size_t& n = taken[key];
    if (it != was.end() && n < it->second.size()) {
      const Placed& p = *it->second[n++];
      offsets_[i] = p.frame.y() - e.frame.y();
      if (e.cell) cellOffsets_[e.cell] = offsets_[i];
      if (e.cell && p.appearing) appearing_[e.cell] = true;
      moves = moves || offsets_[i] != 0 || p.appearing;
    } else if (e.cell) {
      appearing_[e.cell] = true;
      moves = true;
    }
  }
  if (leavingPicture_)
    for (const auto& [key, frames] : was)
      for (std::size_t k = taken[key]; k < frames.size(); ++k) leaving_.push_back({frames[k]->frame});
  if (moves || !leaving_.empty()) motion_ = Motion::begin(Motion::kRows);
}

View::Presentation TableView::presentationOf(const View& subview) const {
  if (!motion_.running()) return {};
  const double p = motion_.progress();
  Presentation shown;
  if (auto it = cellOffsets_.find(&subview); it != cellOffsets_.end()) shown.offset.y = it->second * (1 - p);
  if (appearing_.count(&subview)) shown.alpha = p;
  return shown;
}

double TableView::shownOffset(std::size_t entry) const {
  if (!motion_.running() || entry >= offsets_.size()) return 0;
  return offsets_[entry] * (1 - motion_.progress());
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
