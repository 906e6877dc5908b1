#pragma once
// A page's grouped table: one cell per row that is not a group, laid out in
// groups with their header and footer texts. Cells are made once per row and
// kept while the row stays on the page. The table scrolls when its rows
// reach below it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/prefs/PSTableCell.h"
#include "host/ui/ScrollView.h"

namespace vl {

class PSListController;

class TableView : public ScrollView {
 public:
  static constexpr double kGroupSpacing = 35;
  static constexpr double kFooterLineHeight = 18;

  TableView(Rect frame, PSListController& page);
  std::string_view className() const override { return "TableView"; }

  // What the table shows of one row, in order.
  struct Entry {
    PSSpecifier* row;
    PSTableCell* cell;  // none for group rows
    Rect frame;         // the cell's frame, or the group header's band
  };
  const std::vector<Entry>& entries() const { return entries_; }
  PSTableCell* cellForRow(const PSSpecifier* row) const;

  // Rebuilds from the page's rows: new cells for new rows, values re-read.
  void reloadData();
  // Drops every cell (before the page replaces all its rows).
  void clear();
  // Re-reads one row's value into its cell.
  void reloadRow(PSSpecifier* row);
  // A finger lifted on a cell: its page hears of the row.
  void didSelectCell(PSTableCell& cell);
  void layoutSubviews() override;

 private:
  std::unique_ptr<PSTableCell> makeCell(PSSpecifier& row);
  // Frames for the entries at the table's width, and the content's height.
  void placeRows();

  PSListController& page_;
  std::vector<Entry> entries_;
  std::map<const PSSpecifier*, PSTableCell*> cells_;
  double contentHeight_ = 0;
  double placedWidth_ = 0;
};

}  // namespace vl
