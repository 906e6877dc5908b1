#include "app/driver/ValueEntry.h"

#include <algorithm>

#include "app/driver/DueWork.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/Toolbar.h"

namespace vl::app {

namespace {

// How long `enter` lets delayed work run after "Enter".
constexpr std::int64_t kFollowMicros = 1'000'000;

std::string buttonList(const AlertView& alert) {
  std::string s;
  for (const auto& b : alert.buttonTitles()) s += (s.empty() ? "" : ", ") + b;
  return s;
}

}  // namespace

Result<TextField*> ValueEntry::frontField() {
  AlertView* alert = Application::shared().frontmostAlert();
  TextField* field = alert ? alert->textFieldAtIndex(0) : nullptr;
  if (!field) return badRequest("no dialog with a text field is shown");
  return field;
}

const BarButtonItem* ValueEntry::negateItem() {
  AlertView* alert = Application::shared().frontmostAlert();
  TextField* field = alert ? alert->textFieldAtIndex(0) : nullptr;
  if (auto* toolbar = field ? dynamic_cast<Toolbar*>(field->inputAccessoryView()) : nullptr)
    for (const BarButtonItem& item : toolbar->items())
      if (item.title() == "Negate") return &item;
  return nullptr;
}

Result<Button*> ValueEntry::entryButton(PSListController& page, const std::string& rowId) {
  PSSpecifier* row = page.specifierForID(rowId);
  PSTableCell* cell = row ? page.table().cellForRow(row) : nullptr;
  if (!cell) return badRequest("no row \"" + rowId + "\" is shown on this page");
  Rect b = cell->bounds();
  auto* button = dynamic_cast<Button*>(cell->hitTest({b.width() - 22, b.height() / 2}));
  if (!button) return badRequest("row \"" + rowId + "\" has no entry button at its right end");
  return button;
}

Status ValueEntry::tapEntry(PSListController& page, const std::string& rowId) {
  VL_TRY_ASSIGN(Button* button, entryButton(page, rowId));
  const AlertView* before = Application::shared().frontmostAlert();
  button->tap();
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

Status ValueEntry::negate() {
  const BarButtonItem* item = negateItem();
  if (!item) return noNegate();
  item->tap();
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
  alert->clickButton(it - titles.begin());
  AlertView* next = Application::shared().frontmostAlert();
  if (next && next != pressed.get()) actions_.printDialog();
  return {};
}

Status ValueEntry::enter(PSListController& page, const std::string& rowId, const std::string& text, bool negate) {
  VL_TRY_ASSIGN(Button* button, entryButton(page, rowId));
  Application& app = Application::shared();
  const AlertView* before = app.frontmostAlert();
  button->tap();
  AlertView* dialog = app.frontmostAlert();
  if (dialog == before || !dialog->textFieldAtIndex(0))
    return Failure{"tapping row \"" + rowId + "\" at its right end showed no entry dialog"};
  if (negate && !negateItem()) {
    // Refused before anything is typed; the dialog goes as "Cancel" would take it.
    if (dialog->cancelButtonIndex() >= 0)
      dialog->clickButton(dialog->cancelButtonIndex());
    else
      dialog->dismiss();
    return noNegate();
  }
  actions_.printDialog();

  TextField& field = *dialog->textFieldAtIndex(0);
  VL_TRY(type(text));
  actions_.out() << "Typed \"" << text << "\"\n";
  if (negate) {
    negateItem()->tap();
    actions_.out() << "Pressed \"Negate\": field \"" << field.text() << "\"\n";
  }
  const auto& titles = dialog->buttonTitles();
  auto enterButton = std::find(titles.begin(), titles.end(), "Enter");
  if (enterButton == titles.end())
    return Failure{"the dialog has no button \"Enter\". Buttons: " + buttonList(*dialog)};
  actions_.out() << "Pressed \"Enter\"\n";
  // Held so that a dialog the press brings up cannot take this one's address.
  std::shared_ptr<AlertView> entry = dialog->shared_from_this();
  dialog->clickButton(enterButton - titles.begin());
  if (app.frontmostAlert() && app.frontmostAlert() != entry.get()) {
    actions_.printDialog();
    return Failure{"row \"" + rowId + "\" refused \"" + field.text() + "\""};
  }

  PSSpecifier* row = page.specifierForID(rowId);
  if (auto* slider = row ? dynamic_cast<PSSliderTableCell*>(page.table().cellForRow(row)) : nullptr)
    actions_.out() << "Slider shows " << slider->control().value() << '\n';
  if (row) actions_.out() << actions_.storedReport(*row) << '\n';

  // Delayed work runs in due order; each notification is printed with the time it went out.
  DueWork(actions_.session(), actions_.out()).runFor(kFollowMicros);
  return {};
}

}  // namespace vl::app
