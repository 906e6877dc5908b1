// Button rows show their titles in the pane tint, whatever the host's layout does.

#include <gtest/gtest.h>

#include "base/DeviceEnvironment.h"
#include "cells/DMVLButtonCell.h"
#include "host/prefs/TableView.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"

namespace vl::test {
namespace {

// The cells are given the bare pointer to the row, so the returned row must be kept alive as long
// as its cell.
class ButtonCell : public PaneTest {
 protected:
  static std::unique_ptr<PSSpecifier> button(const char* name) {
    return PSSpecifier::preferenceSpecifierNamed(name, nullptr, {}, {}, {}, PSCellType::Button);
  }
};

// Setting the colour once would not do: a later change or layout can replace it. The red title
// turning back to the pane tint shows that the cell colours it anew in each pass.
TEST_F(ButtonCell, TitleWearsThePaneTintAfterEveryLayoutPass) {
  auto row = button("Email support");
  auto cell = DMVLButtonCell::make(PSTableCell::kDefaultStyle, "PSButtonCell", row.get());
  ASSERT_NE(cell, nullptr);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->titleTextLabel().textColor(), kPaneTint);

  // Another colour set in between, then the host lays out again (a rotation, say).
  cell->titleTextLabel().setTextColor(Colour(1, 0, 0, 1));
  // The changed width gives the next layoutIfNeeded a reason to run.
  cell->setFrame({0, 0, 568, 44});
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->titleTextLabel().textColor(), kPaneTint);

  // Reused for another row.
  auto other = button("Follow");
  cell->refreshCellContentsWithSpecifier(other.get());
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->titleTextLabel().text(), "Follow");
  EXPECT_EQ(cell->titleTextLabel().textColor(), kPaneTint);
}

// The counterpart: the plain host class shows its own colour, so the tint comes from
// DMVLButtonCell.
TEST_F(ButtonCell, TheHostsOwnButtonCellKeepsTheHostColour) {
  auto row = button("Plain");
  PSTableCell plain(PSTableCell::kDefaultStyle, "PSButtonCell", row.get());
  plain.layoutIfNeeded();
  EXPECT_EQ(plain.titleTextLabel().textColor(), PSTableCell::kButtonTitleColour);
}

TEST_F(ButtonCell, RootPageSupportRowsUseIt) {
  auto& page = push<VeluminePrefsListController>();
  page.view().layoutIfNeeded();
  for (const char* id : {"emailSupport", "twitter"}) {
    SCOPED_TRACE(id);
    // The cast gives null for a plain PSTableCell, so this also proves which class the page's rows
    // ask for.
    auto* cell = dynamic_cast<DMVLButtonCell*>(page.table().cellForRow(page.specifierForID(id)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->titleTextLabel().textColor(), kPaneTint);
  }
}

}  // namespace
}  // namespace vl::test
