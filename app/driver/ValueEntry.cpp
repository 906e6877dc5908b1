/*
 * Enters a value into a row's dialog by touches, as a user would, and learns what came up by
 * comparing the frontmost dialog before and after a press. No dialog is remembered between calls:
 * each step asks the application for the frontmost alert again, so typing, negating and pressing
 * act on whatever is in front at that moment. `enter` chains the whole sequence and ends by
 * running delayed work, while the other public methods do one step each. A request that does not
 * fit what is shown comes back through `badRequest`; a step that fails on the screen is a plain
 * `Failure`.
 */
#include "app/driver/ValueEntry.h"

#include <algorithm>

#include "app/driver/DueWork.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/Toolbar.h"
#include "host/ui/TouchLog.h"

namespace vl::app {

namespace {

// How long `enter` lets delayed work run after "Enter".
constexpr std::int64_t kFollowMicros = 1'000'000;

// The separator depends on whether anything is written yet: "Cancel" and "Enter" give "Cancel,
// Enter", and a dialog without buttons gives an empty string.
std::string buttonList(const AlertView& alert) {
  std::string s;
  for (const auto& b : alert.buttonTitles()) s += (s.empty() ? "" : ", ") + b;
  return s;
}

// Touches the drawn part of that name. What it did is printed by the caller,
// so the touch log's note is dropped.
bool touchPart(const std::string& name) {
  const bool touched = EventGenerator().tapPart(name);
  TouchLog::shared().take();
  return touched;
}

Failure unreachable(const std::string& title) {
  return Failure{"the dialog's button \"" + title + "\" is not where a finger can reach it"};
}

}  // namespace

// Looks only at the dialog's first field; no dialog and a dialog without a field end in the same
// refusal.
Result<TextField*> ValueEntry::frontField() {
  AlertView* alert = Application::shared().frontmostAlert();
  TextField* field = alert ? alert->textFieldAtIndex(0) : nullptr;
  if (!field) return badRequest("no dialog with a text field is shown");
  return field;
}

// Null covers every way to have no button: no dialog, no field, an accessory view that is not a
// `Toolbar`, or a toolbar without that title. Callers here only test the result for null; the
// press itself goes through the drawn part of the same name.
const BarButtonItem* ValueEntry::negateItem() {
  AlertView* alert = Application::shared().frontmostAlert();
  TextField* field = alert ? alert->textFieldAtIndex(0) : nullptr;
  if (auto* toolbar = field ? dynamic_cast<Toolbar*>(field->inputAccessoryView()) : nullptr)
    for (const BarButtonItem& item : toolbar->items())
      if (item.title() == "Negate") return &item;
  return nullptr;
}

// Finds the button by hit testing 22 points in from the cell's right edge at half its height: a
// cell 320 wide and 44 high is probed at (298, 22). Whatever is hit there must be a `Button`, or
// the row is refused.
Result<Button*> ValueEntry::entryButton(PSListController& page, const std::string& rowId) {
  PSSpecifier* row = page.specifierForID(rowId);
  PSTableCell* cell = row ? page.table().cellForRow(row) : nullptr;
  if (!cell) return badRequest("no row \"" + rowId + "\" is shown on this page");
  Rect b = cell->bounds();
  auto* button = dynamic_cast<Button*>(cell->hitTest({b.width() - 22, b.height() / 2}));
  if (!button) return badRequest("row \"" + rowId + "\" has no entry button at its right end");
  return button;
}

bool ValueEntry::touchEntry(PSListController& page, Button& button) {
  View& shown = page.view();
  // Positions are measured next, so the layout has to be up to date first.
  shown.layoutIfNeeded();
  // A row the page does not show now is scrolled into view first, as a user would.
  const Rect visible = shown.bounds();
  const double top = button.convertPoint({0, 0}, &shown).y, bottom = top + button.bounds().height();
  // The scroll is just enough to bring the nearer edge in. With a visible range of 0 to 480, a
  // button from 500 to 544 gives 64, one starting at -30 gives -30, and one fully inside gives 0
  // and no scroll.
  const double dy = bottom > visible.maxY() ? bottom - visible.maxY() : top < visible.y() ? top - visible.y() : 0;
  EventGenerator finger;
  if (dy != 0) finger.scroll(shown, {visible.midX(), visible.midY()}, dy);
  const bool touched = finger.tap(button);
  TouchLog::shared().take();
  return touched;
}

// The outcome is judged by the frontmost dialog, not by `touchEntry`'s result, so a tap that
// changes nothing is reported on the output and still counts as success.
Status ValueEntry::tapEntry(PSListController& page, const std::string& rowId) {
  VL_TRY_ASSIGN(Button* button, entryButton(page, rowId));
  const AlertView* before = Application::shared().frontmostAlert();
  touchEntry(page, *button);
  if (Application::shared().frontmostAlert() == before)
    actions_.out() << "Nothing happened\n";
  else
    actions_.printDialog();
  return {};
}

Failure ValueEntry::noNegate() {
  return badRequest("the keyboard shows no \"Negate\" button on this device (a pad has none)");
}

Status ValueEntry::type(const std::string& text) {
  VL_TRY_ASSIGN(TextField* field, frontField());
  if (!field->typeText(text)) return Failure{"the field refused \"" + text + "\""};
  return {};
}

// Presence is tested before the touch, so a keyboard without the button is a bad request, while a
// button that is there but cannot be touched is a plain failure.
Status ValueEntry::negate() {
  if (!negateItem()) return noNegate();
  if (!touchPart(ScreenPart::button("Negate"))) return Failure{"\"Negate\" is not where a finger can reach it"};
  return {};
}

Status ValueEntry::pressAlertButton(const std::string& title) {
  AlertView* alert = Application::shared().frontmostAlert();
  if (!alert) return badRequest("no dialog is shown");
  const auto& titles = alert->buttonTitles();
  auto it = std::find(titles.begin(), titles.end(), title);
  if (it == titles.end())
    return badRequest("the dialog has no button \"" + title + "\". Buttons: " + buttonList(*alert));
  // Held so that a dialog the press brings up cannot take this one's address.
  std::shared_ptr<AlertView> pressed = alert->shared_from_this();
  if (!touchPart(ScreenPart::button(title))) return unreachable(title);
  AlertView* next = Application::shared().frontmostAlert();
  // Prints only when a different dialog is in front; if the press just closed this one, nothing is
  // printed.
  if (next && next != pressed.get()) actions_.printDialog();
  return {};
}

Status ValueEntry::enter(PSListController& page, const std::string& rowId, const std::string& text, bool negate) {
  VL_TRY_ASSIGN(Button* button, entryButton(page, rowId));
  Application& app = Application::shared();
  const AlertView* before = app.frontmostAlert();
  touchEntry(page, *button);
  AlertView* dialog = app.frontmostAlert();
  if (dialog == before || !dialog->textFieldAtIndex(0))
    return Failure{"tapping row \"" + rowId + "\" at its right end showed no entry dialog"};
  if (negate && !negateItem()) {
    // Refused before anything is typed; the dialog goes as "Cancel" would take it.
    const long cancel = dialog->cancelButtonIndex();
    // `dismiss` is the fallback both when the dialog has no cancel button (a negative index) and
    // when that button cannot be touched.
    if (cancel < 0 || !touchPart(ScreenPart::button(dialog->buttonTitles()[static_cast<std::size_t>(cancel)])))
      dialog->dismiss();
    return noNegate();
  }
  actions_.printDialog();

  TextField& field = *dialog->textFieldAtIndex(0);
  VL_TRY(type(text));
  actions_.out() << "Typed \"" << text << "\"\n";
  if (negate) {
    // `this->` is needed because the parameter `negate` hides the method of the same name.
    VL_TRY(this->negate());
    actions_.out() << "Pressed \"Negate\": field \"" << field.text() << "\"\n";
  }
  const auto& titles = dialog->buttonTitles();
  auto enterButton = std::find(titles.begin(), titles.end(), "Enter");
  if (enterButton == titles.end())
    return Failure{"the dialog has no button \"Enter\". Buttons: " + buttonList(*dialog)};
  actions_.out() << "Pressed \"Enter\"\n";
  // Held so that a dialog the press brings up cannot take this one's address.
  std::shared_ptr<AlertView> entry = dialog->shared_from_this();
  if (!touchPart(ScreenPart::button(*enterButton))) return unreachable(*enterButton);
  // Only a different dialog in front counts as a refusal of the value.
  if (app.frontmostAlert() && app.frontmostAlert() != entry.get()) {
    actions_.printDialog();
    return Failure{"row \"" + rowId + "\" refused \"" + field.text() + "\""};
  }

  // The row and its cell are looked up afresh after the press. The value is printed before the
  // delayed work runs, and a row whose cell is not a slider prints none.
  PSSpecifier* row = page.specifierForID(rowId);
  if (auto* slider = row ? dynamic_cast<PSSliderTableCell*>(page.table().cellForRow(row)) : nullptr)
    actions_.out() << "Slider shows " << slider->control().value() << '\n';
  // Delayed work runs in due order (the cell posts its notification later); the
  // caller says what was stored and posted.
  DueWork(actions_.session()).runFor(kFollowMicros);
  return {};
}

}  // namespace vl::app
