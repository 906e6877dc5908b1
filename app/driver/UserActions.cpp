/*
 * Acts on a page the way a user would and prints or records what came of it. setRow resolves the
 * given text against the row's cell type, compares it with the value already there, and only then
 * changes it through the control, the choice page or the page's setter. pressRow takes a snapshot
 * with before(), acts, and lets printWhatFollowed() compare the screen with that snapshot, so the
 * snapshot has to come first. Printed text goes to the stream behind out_, which can be swapped
 * between calls, while rows that slid and values left alone go into report_.
 */
#include "app/driver/UserActions.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "app/driver/NearestName.h"
#include "app/driver/RowCatalog.h"
#include "app/driver/JsonText.h"
#include "app/driver/RowReport.h"
#include "host/foundation/Joined.h"
#include "host/foundation/ParseNumber.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Printable.h"
#include "host/prefs/PSListItemsController.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/TableView.h"
#include "host/ui/Application.h"
#include "host/ui/DesktopOpener.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/TouchLog.h"

namespace vl::app {

namespace {

// Takes its argument by value so the copy can be lowered in place: "ON" and "Yes" both read as
// true. Anything else, such as "" or "2", gives nullopt, which is kept apart from false so that a
// typo is refused and not taken for off.
std::optional<bool> parseSwitch(std::string v) {
  // The unsigned char parameter matters: tolower is undefined for a negative char, which a
  // non-ASCII byte can be.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "on" || v == "true" || v == "1" || v == "yes") return true;
  if (v == "off" || v == "false" || v == "0" || v == "no") return false;
  return std::nullopt;
}

// Touches the drawn part of that name; what it did is printed by the caller,
// so the touch log's note is dropped. False when the touch reached nothing of that name.
bool touchPart(const std::string& name) {
  const bool touched = EventGenerator().tapPart(name);
  TouchLog::shared().take();
  return touched;
}

// A string is used bare, so that it can equal what the user typed; any other value goes by its
// description.
std::string text(const Value& v) { return v.asString() ? *v.asString() : v.describe(); }

// Values as a page compares them: a list's value 1 is its stored 1.0.
bool sameValue(const Value& a, const Value& b) {
  return a == b || (a.isNumber() && b.isNumber() && a.doubleValue() == b.doubleValue());
}

// The row's domain and key, with what its file holds under the key now (none: nothing).
struct StoredEntry {
  std::string domain, key;
  Value value;
};
std::optional<StoredEntry> storedEntry(PSSpecifier& row) {
  const std::string* key = row.propertyForKey("key").asString();
  const std::string* domain = row.propertyForKey("defaults").asString();
  if (!key || !domain) return std::nullopt;
  std::optional<Value> stored = PlistFile::readEntry(PSRootController::settingsPath(*domain), *key);
  // An entry missing from the file still gives a result, holding an empty Value; nullopt is only
  // for a row that lacks a string key or domain.
  return StoredEntry{*domain, *key, stored ? *stored : Value()};
}

}  // namespace

// Keeps two lists: `ids`, the rows on the page now, is what the message offers, while `all`, from
// the catalog, also holds hidden rows, so a near miss can be matched to a row that is not shown.
Failure UserActions::noSuchRow(PSListController& page, const std::string& rowId) {
  const std::string pageName = PageReport::of(page).page;
  std::vector<std::string> ids, all;
  for (auto& r : page.specifiers()) ids.push_back(r->identifier());
  // A row of the page's list that is not shown now is named with the reason.
  for (const RowFacts& r : RowCatalog(session_).rows(page)) {
    all.push_back(r.id);
    if (r.id == rowId && !r.shown)
      return badRequest("row \"" + printable(rowId) + "\" is not shown on " + pageName + ": " + r.whyHidden() +
                        ". Rows shown: " + joined(ids));
  }
  return badRequest("no row \"" + printable(rowId) + "\" shown on " + pageName + "." + didYouMean(rowId, all) +
                    " Rows: " + joined(ids));
}

// `what` must finish a sentence that starts with the row, as in: row "ID" (TYPE) has no switch.
Failure UserActions::unsupported(PSSpecifier& row, const char* what) {
  return badRequest("row \"" + row.identifier() + "\" (" + std::string(PSSpecifier::cellTypeName(row.cellType())) + ") " +
                    what);
}

// In the switch below, each case refuses a bad value before it touches anything. A case that
// returns {} left the row alone; one that breaks has made the change and goes on to collect the
// rows that moved.
Status UserActions::setRow(PSListController& page, const std::string& rowId, const std::string& value) {
  PSSpecifier* row = page.specifierForID(rowId);
  if (!row) return noSuchRow(page, rowId);
  // Drops the row changes noted before this call, so that those taken at the end belong to this
  // change alone.
  page.takeRowChanges();
  PSTableCell* cell = page.table().cellForRow(row);
  // The row reads the value asked for already: said, and nothing is touched.
  auto already = [&](bool same) {
    if (!same) return false;
    // A row with no stored key or domain still counts as already set; it just adds no line to the
    // report.
    if (std::optional<StoredEntry> entry = storedEntry(*row)) report_.unchanged(entry->domain, entry->key, entry->value);
    return true;
  };
  switch (row->cellType()) {
    case PSCellType::Switch: {
      auto on = parseSwitch(value);
      if (!on) return badRequest("\"" + value + "\" is not a switch value; use on or off");
      auto* sw = dynamic_cast<PSSwitchTableCell*>(cell);
      // The cast gives null for a cell of another kind and for no cell at all, so this one check
      // covers both.
      if (!sw) return unsupported(*row, "has no switch");
      // Has to come before toggle(), which flips whatever is there: asking for "on" when the
      // switch is on would otherwise turn it off.
      if (already(sw->control().isOn() == *on)) return {};
      sw->control().toggle();
      break;
    }
    case PSCellType::Slider: {
      auto* sl = dynamic_cast<PSSliderTableCell*>(cell);
      if (!sl) return unsupported(*row, "has no slider");
      auto number = parseNumber(value);
      float lo = sl->control().minimumValue(), hi = sl->control().maximumValue();
      // Both ends of the range are allowed, and the empty number is tested first because the
      // comparisons read it.
      if (!number || *number < lo || *number > hi) {
        std::ostringstream why;
        why << "\"" << value << "\" is not a value for " << rowId << "; choose a number from " << lo << " to " << hi;
        return badRequest(why.str());
      }
      // Narrowed to float before comparing, since a double 0.1 does not equal the float 0.1 and
      // the row would seem to need a change.
      if (already(sl->control().value() == static_cast<float>(*number))) return {};
      sl->control().slide(static_cast<float>(*number));
      break;
    }
    case PSCellType::LinkList: {
      std::optional<std::size_t> index;
      std::vector<std::string> choices;
      for (std::size_t i = 0; i < row->values().size(); ++i) {
        std::string v = text(row->values()[i]);
        // Titles may be fewer than values; a value without one stands as its own title.
        std::string t = i < row->titles().size() ? text(row->titles()[i]) : v;
        // The user may give the stored value or its title, and the first match wins. The loop runs
        // on after a match because `choices` collects them all for the message: value "lg" titled
        // "Large" is listed as "Large (lg)".
        if (!index && (value == v || value == t)) index = i;
        choices.push_back(t == v ? v : t + " (" + v + ")");
      }
      if (!index)
        return badRequest("\"" + value + "\" is not a choice of " + rowId +
                          ". Choices: " + (choices.empty() ? std::string("none") : joined(choices)));
      if (already(sameValue(page.valueForSpecifier(*row), row->values()[*index]))) return {};
      // As a user does: open the choice page, tap the choice, come back.
      auto* items = dynamic_cast<PSListItemsController*>(session_.openRow(page, *row));
      if (!items) return unsupported(*row, "opens no choice page");
      items->listItemSelected(*index);
      // The choice has been tapped by now, so a failure here does not undo it.
      if (!touchPart(ScreenPart::kBack))
        return Failure{"the way back from the choice page of " + rowId + " cannot be reached"};
      break;
    }
    case PSCellType::EditText:
      // Text goes to the page as a string even when it looks like a number, and no cell takes
      // part.
      if (already(page.valueForSpecifier(*row) == Value(value))) return {};
      page.setValueForSpecifier(Value(value), *row);
      break;
    case PSCellType::Link:
      // A colour row keeps a code its page edits: `colour` types it there.
      if (row->propertyForKey("key").asString() && !row->detailControllerClass().empty())
        return badRequest("row \"" + rowId + "\" is a colour: set it with colour " + PageReport::of(page).page + " " +
                          rowId + " #rrggbb");
      return unsupported(*row, "holds no value to set; it opens a page (press it)");
    default: return unsupported(*row, "holds no value to set");
  }
  for (const auto& c : page.takeRowChanges()) report_.moved(c.id, c.kind == PSListController::RowChange::Inserted);
  return {};
}

namespace {
// Null when there is no key window, so callers check it before asking what is presented.
ViewController* presenter() {
  Window* window = Application::shared().keyWindow();
  return window ? window->rootViewController() : nullptr;
}
}  // namespace

UserActions::Before UserActions::before() {
  Application& app = Application::shared();
  ViewController* p = presenter();
  // The alert and presented pointers are kept to be compared with later ones, not to be followed.
  return {app.openedURLs().size(), session_.navigation().viewControllers().size(), app.frontmostAlert(),
          p ? p->presentedViewController() : nullptr};
}

// Reports only what was added: going back a page, or closing a screen or dialog, prints nothing
// and leaves the result false.
bool UserActions::printWhatFollowed(const Before& before, bool pages) {
  Application& app = Application::shared();
  ViewController* p = presenter();
  bool any = false;
  if (pages && session_.navigation().viewControllers().size() > before.depth) {
    auto* opened = session_.top();
    *out_ << "Opened page " << (opened ? PageReport::of(*opened).page : "?") << '\n';
    any = true;
  }
  if (p && p->presentedViewController() && p->presentedViewController() != before.presented) {
    ViewController* shown = p->presentedViewController();
    *out_ << "Presented " << shown->className();
    std::string summary = shown->summary();
    if (!summary.empty()) *out_ << ": " << summary;
    *out_ << '\n';
    any = true;
  }
  // The old count is the index of the first new link: with 2 opened before and 3 now, only index 2
  // is printed.
  for (std::size_t i = before.urls; i < app.openedURLs().size(); ++i) {
    *out_ << "Opened link " << app.openedURLs()[i];
    switch (app.desktopHandOff(i)) {
      case Application::DesktopHandOff::Started: *out_ << " (handed to " << DesktopOpener::program() << ")"; break;
      case Application::DesktopHandOff::Failed:
        *out_ << " (" << DesktopOpener::program() << " could not be started)";
        break;
      case Application::DesktopHandOff::None: break;
    }
    *out_ << '\n';
    any = true;
  }
  // A dialog that was already up before the action is not printed again.
  if (app.frontmostAlert() && app.frontmostAlert() != before.alert) {
    printDialog();
    any = true;
  }
  return any;
}

Status UserActions::pressRow(PSListController& page, const std::string& rowId) {
  const Before was = before();
  // Tested before any row id, so the word takes precedence over a row of the same name.
  if (rowId == kRightBarButtonWord) {
    if (!page.navigationItem().rightBarButtonItem()) return badRequest("this page has no button in the navigation bar");
    // Under a dialog or a presented screen the touch lands nowhere, and nothing happens.
    touchPart(ScreenPart::kRightBarButton);
  } else {
    PSSpecifier* row = page.specifierForID(rowId);
    if (!row) return noSuchRow(page, rowId);
    switch (row->cellType()) {
      case PSCellType::Button:
        if (!page.performActionForSpecifier(*row)) return unsupported(*row, "has no action its page handles");
        break;
      case PSCellType::Link:
      case PSCellType::LinkList:
        // Unlike setRow, this leaves a list's choice page open for the next command or step.
        if (!session_.openRow(page, *row)) return unsupported(*row, "opens no page");
        break;
      default: return unsupported(*row, "is not a button or a link");
    }
  }
  // A press that brought nothing visible is still a success; only the line says so.
  if (!printWhatFollowed(was, true)) *out_ << "Nothing happened\n";
  return {};
}

nlohmann::json UserActions::pageJson(PSListController& page) {
  nlohmann::json j = PageReport::of(page).toJson();
  if (AlertView* alert = Application::shared().frontmostAlert()) {
    j["dialog"] = {{"title", alert->title()}, {"message", alert->message()}, {"buttons", alert->buttonTitles()}};
    // The field is added only when the dialog has one, and "dialog" itself only when one is up, so
    // readers of the JSON must expect either to be missing.
    if (TextField* f = alert->textFieldAtIndex(0)) j["dialog"]["field"] = f->text();
  }
  return j;
}

// `compact` affects the JSON form alone. The dialog is part of that JSON already, so printDialog()
// is called for the text form only.
void UserActions::printPage(PSListController& page, bool json, bool compact) {
  if (json) {
    *out_ << jsonText(pageJson(page), compact ? -1 : 2) << '\n';
  } else {
    PageReport::of(page).print(*out_);
    printDialog();
  }
}

void UserActions::printDialog() {
  AlertView* alert = Application::shared().frontmostAlert();
  // Silent without a dialog, so callers need not check first.
  if (!alert) return;
  *out_ << "Dialog: \"" << alert->title() << "\"";
  if (!alert->message().empty()) *out_ << " \"" << alert->message() << "\"";
  *out_ << " buttons:";
  for (const auto& b : alert->buttonTitles()) *out_ << " [" << b << "]";
  if (TextField* f = alert->textFieldAtIndex(0)) {
    *out_ << " field: \"" << f->text() << "\"";
    if (!f->placeholder().empty()) *out_ << " (placeholder \"" << f->placeholder() << "\")";
  }
  *out_ << '\n';
}

std::optional<std::string> UserActions::shownValue(PSListController& page, const std::string& rowId) {
  PageReport report = PageReport::of(page);
  // Searches a fresh report of the page, so the value is the one shown at this moment.
  for (const RowReport& r : report.rows)
    if (r.id == rowId) return app::shownValue(r);
  return std::nullopt;
}

}  // namespace vl::app
