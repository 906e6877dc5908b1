#pragma once
// A row's cell: title and value labels in a content view, made for one row
// (not owned; the page that shows the row outlives its cells).

#include <memory>
#include <string>

#include "host/foundation/Value.h"
#include "host/prefs/PSSpecifier.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

namespace vl {

class PSTableCell : public View {
 public:
  static constexpr int kDefaultStyle = 0;
  static constexpr double kRowHeight = 44;
  // What the disclosure mark of a row that opens a page takes from the content view's width.
  static constexpr double kDisclosureWidth = 33;
  static constexpr Colour kButtonTitleColour{0, 122 / 255.0, 1, 1};

  PSTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  std::string_view className() const override { return "PSTableCell"; }

  int style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  PSSpecifier* specifier() const { return specifier_; }
  PSCellType type() const { return specifier_ ? specifier_->cellType() : PSCellType::StaticText; }

  View& contentView() { return *content_; }
  Label& titleTextLabel() { return *title_; }
  Label& valueLabel() { return *value_; }

  // The row's value as the page reads it; the base shows it as text where the
  // row type shows a value (list rows show the value's title).
  virtual void setValue(const Value& value);
  const Value& value() const { return valueShown_; }
  // The row the cell is for changed its properties (a reused cell, say).
  virtual void refreshCellContentsWithSpecifier(PSSpecifier* specifier);

  void layoutSubviews() override;

  // Rows that do something when tapped (links, list rows, list items, buttons)
  // highlight while a finger is on them and are selected when it comes up on
  // them; the table tells the page.
  bool selectable() const;
  bool highlighted() const { return highlighted_; }
  bool takesTouches() const override { return selectable(); }
  void touchBegan(Point p) override;
  void touchEnded(Point p) override;
  void touchCancelled() override { highlighted_ = false; }

 protected:
  // Tells the row's page of a change the user made in this cell's control.
  void reportUserChange(const Value& value);

 private:
  int style_;
  std::string reuseIdentifier_;
  PSSpecifier* specifier_;
  View* content_;
  Label* title_;
  Label* value_;
  Value valueShown_;
  bool highlighted_ = false;
};

}  // namespace vl
