/*
 * Shows one settings row as a title and an optional value, and passes touches and control changes
 * on. The table calls setValue with what the page read, and the row's type decides whether it
 * appears as text. A tap goes through the table to the page, while a change in a subclass's
 * control goes straight to the row's target page.
 */
#include "host/prefs/PSTableCell.h"

#include "host/prefs/PSListController.h"
#include "host/prefs/TableView.h"

namespace vl {

PSTableCell::PSTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier)
    : View(Rect(0, 0, 320, kRowHeight)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      specifier_(specifier) {
  setBackgroundColor(Colour::white(1));
  content_ = addSubview(std::make_unique<View>(bounds()));
  content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  title_ = content_->addSubview(std::make_unique<Label>());
  value_ = content_->addSubview(std::make_unique<Label>());
  value_->setTextColor(Colour(0.5568627450980392, 0.5568627450980392, 0.5764705882352941, 1));
  value_->setTextAlignment(TextAlignment::Right);
  // Called from the constructor, this runs the base version even when a subclass overrides it.
  refreshCellContentsWithSpecifier(specifier);
}

void PSTableCell::refreshCellContentsWithSpecifier(PSSpecifier* specifier) {
  specifier_ = specifier;
  title_->setText(specifier ? specifier->name() : std::string());
  setNeedsLayout();
}

void PSTableCell::setValue(const Value& value) {
  valueShown_ = value;
  switch (type()) {
    case PSCellType::LinkList:
    case PSCellType::TitleValue:
    case PSCellType::EditText:
      value_->setText(specifier_ ? specifier_->titleForValue(value) : value.describe());
      break;
    // The text is emptied, not left alone, because layoutSubviews gives the title the full width
    // only when there is no value text.
    default: value_->setText({}); break;
  }
  setNeedsLayout();
}

// For a list row 320 wide, the content is 320 - 33 = 287 wide. Without a value the title gets 287
// - 15 - 8 = 264; with one it gets 287 * 0.6 - 15 = 157.2, and the value ends at 287 - 8 = 279.
void PSTableCell::layoutSubviews() {
  // Rows that open a page keep their disclosure mark beside the content, as the platform's cells do.
  const bool disclosure = type() == PSCellType::Link || type() == PSCellType::LinkList;
  content_->setFrame({0, 0, bounds().width() - (disclosure ? kDisclosureWidth : 0), bounds().height()});
  Rect b = content_->bounds();
  const double trailing = disclosure ? 8 : 15;
  // A title takes the row up to the disclosure mark unless a value shares the row.
  double titleWidth = value_->text().empty() ? b.width() - 15 - trailing : b.width() * 0.6 - 15;
  title_->setFrame({15, 0, titleWidth, b.height()});
  value_->setFrame({b.width() * 0.45, 0, b.width() * 0.55 - trailing, b.height()});
  // The host draws button rows' titles in its own blue, at every layout pass.
  if (type() == PSCellType::Button) title_->setTextColor(kButtonTitleColour);
}

bool PSTableCell::selectable() const {
  switch (type()) {
    case PSCellType::Link:
    case PSCellType::LinkList:
    case PSCellType::ListItem:
    case PSCellType::Button: return specifier_ != nullptr;
    default: return false;
  }
}

void PSTableCell::touchBegan(Point) { highlighted_ = true; }

// A finger lifted outside the cell ends the highlight but selects nothing. The cell must be a
// direct subview of the table, or the tap goes nowhere.
void PSTableCell::touchEnded(Point p) {
  highlighted_ = false;
  if (!bounds().contains(p)) return;
  if (auto* table = dynamic_cast<TableView*>(superview())) table->didSelectCell(*this);
}

// The value is recorded before the page is told, so value() is already current if the page's
// setter asks for it. The control itself is not touched, as it already shows the change.
void PSTableCell::reportUserChange(const Value& value) {
  if (!specifier_) return;
  valueShown_ = value;
  if (PSListController* page = specifier_->target()) page->setValueForSpecifier(value, *specifier_);
}

}  // namespace vl
