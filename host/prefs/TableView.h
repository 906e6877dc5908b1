#pragma once
// A page's grouped table: one cell per row that is not a group, laid out in
// groups with their header and footer texts. Cells are made once per row and
// kept while the row stays on the page. The table scrolls when its rows
// reach below it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/prefs/PSTableCell.h"
#include "host/ui/Motion.h"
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

  // Row changes slide: the page calls this before it changes its rows, and the
  // next reloadData shows the rows moving from where they were to where they
  // are (rows taken out fade where they were, new ones fade in, the rest close
  // up). Only drawing moves: touches and reports see the rows where they are.
  void rowsWillChange(bool rowsMayLeave);
  Presentation presentationOf(const View& subview) const override;
  // How far above or below its place an entry is shown now.
  double shownOffset(std::size_t entry) const;
  // Rows that left, shown fading out as they were drawn while the rest close up.
  struct Leaving {
    Rect frame;  // where it was, in the table's content
  };
  const std::vector<Leaving>& leaving() const { return leaving_; }
  // The table as drawn before the change (the leaving rows' picture) and the origin it was drawn at.
  const std::shared_ptr<const Image>& leavingPicture() const { return leavingPicture_; }
  Point leavingOrigin() const { return leavingOrigin_; }
  const Motion& rowMotion() const { return motion_; }

 private:
  std::unique_ptr<PSTableCell> makeCell(PSSpecifier& row);
  // Frames for the entries at the table's width, and the content's height.
  void placeRows();

  PSListController& page_;
  std::vector<Entry> entries_;
  std::map<const PSSpecifier*, PSTableCell*> cells_;
  double contentHeight_ = 0;
  double placedWidth_ = 0;

  // The layout before a change: each entry's key and frame.
  struct Placed {
    std::string key;
    Rect frame;            // where it was shown
    bool appearing = false;  // still fading in from a change before
  };
  std::optional<std::vector<Placed>> before_;
  std::string keyOf(const PSSpecifier& row) const;
  bool onScreen() const;
  void startMotion(const std::vector<Placed>& before);
  Motion motion_;
  std::vector<double> offsets_;  // per entry: where it was, less where it is
  std::map<const View*, double> cellOffsets_;
  std::map<const View*, bool> appearing_;  // cells of rows new in the change
  std::vector<Leaving> leaving_;
  std::shared_ptr<const Image> leavingPicture_;
  Point leavingOrigin_;
};

}  // namespace vl
