#include "app/driver/ColourEntry.h"

#include <algorithm>

#include "app/driver/DueWork.h"
#include "app/driver/RowReport.h"
#include "app/driver/ValueEntry.h"
#include "app/driver/ViewDump.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/EventGenerator.h"

namespace vl::app {

namespace {

// How long the page may take to show its picker, and how long delayed work
// may run after "Enter".
constexpr std::int64_t kAppearMicros = 1'000'000;
constexpr std::int64_t kFollowMicros = 1'000'000;

// The two views of the pane `colour` looks for, by class name: the host's
// registry knows pages and cells, not views, and no row or specifier says which
// view shows a code or a swatch. So the names are written here, and only here.
constexpr const char* kInfoViewClass = "PKColorInfoView";
constexpr const char* kSwatchClass = "CircleColourView";

Point centreIn(const View& view, const View& root) {
  return view.convertPoint({view.bounds().midX(), view.bounds().midY()}, &root);
}

}  // namespace

Result<PSListController*> ColourEntry::openColourPage(PSListController& page, PSSpecifier& row) {
  PSListController* opened = actions_.session().openRow(page, row);
  if (!opened) return Failure{"row \"" + row.identifier() + "\" opens no page"};
  actions_.out() << "Opened page " << PageReport::of(*opened).page << '\n';
  const bool shown = DueWork(actions_.session()).runUntil(kAppearMicros, [&] {
    opened->view().layoutIfNeeded();
    return findView(opened->view(), kInfoViewClass) != nullptr;
  });
  if (shown) return opened;
  return Failure{"the page that row \"" + row.identifier() + "\" opens shows no colour information view"};
}

Status ColourEntry::press(const std::string& title) {
  actions_.out() << "Pressed \"" << title << "\"\n";
  // A dialog without the button the page should have given it: the entry failed, the request was sound.
  return asFailure(ValueEntry(actions_).pressAlertButton(title));
}

Status ColourEntry::enter(PSListController& page, const std::string& rowId, const std::string& code) {
  PSSpecifier* row = page.specifierForID(rowId);
  if (!row) return actions_.noSuchRow(page, rowId);
  if (row->cellType() != PSCellType::Link || row->detailControllerClass().empty())
    return badRequest("row \"" + rowId + "\" is not a link to a colour page");
  VL_TRY_ASSIGN(PSListController* colourPage, openColourPage(page, *row));

  Application& app = Application::shared();
  View& screen = colourPage->view();
  const AlertView* before = app.frontmostAlert();
  EventGenerator finger;
  finger.tap(screen, centreIn(*findView(screen, kInfoViewClass), screen));
  AlertView* dialog = app.frontmostAlert();
  if (dialog == before || !dialog || !dialog->textFieldAtIndex(0))
    return Failure{"tapping the colour information view showed no entry dialog"};
  actions_.printDialog();
  // The field starts with "#"; the code takes its place.
  if (!dialog->textFieldAtIndex(0)->replaceAll(code)) return Failure{"the field refused \"" + code + "\""};
  actions_.out() << "Typed \"" << code << "\"\n";

  // Held so that a dialog the press brings up cannot take this one's address.
  std::shared_ptr<AlertView> entry = dialog->shared_from_this();
  VL_TRY(press("Enter"));
  if (app.frontmostAlert() && app.frontmostAlert() != entry.get()) {
    // Refused: the alert's "OK" brings the entry back, which the user cancels.
    VL_TRY(press("OK"));
    VL_TRY(press("Cancel"));
    return Failure{"row \"" + rowId + "\" refused \"" + code + "\""};
  }

  // Delayed work runs in due order; the caller says what was stored and posted.
  DueWork(actions_.session()).runFor(kFollowMicros);
  actions_.out() << swatchReport(page, *row) << '\n';
  return {};
}

std::string ColourEntry::swatchReport(PSListController& page, PSSpecifier& row) {
  PSTableCell* cell = page.table().cellForRow(&row);
  const View* swatch = cell ? findView(*cell, kSwatchClass) : nullptr;
  if (!swatch) return "Row " + row.identifier() + " shows no swatch";
  if (swatch->hidden()) return "Row " + row.identifier() + " swatch hidden";
  return "Row " + row.identifier() + " swatch " + describeColour(swatch->backgroundColor()) + " ring " +
         describeColour(swatch->layer().borderColor());
}

}  // namespace vl::app
